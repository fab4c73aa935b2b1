#pragma once
// The girl body, worn by the player and by the enemies: the level shows as the size of her bottom (two
// blend shapes that move together, with the sitting point following), she squishes when sat on, her hips
// shake while she runs, her limbs reach for their IK targets around jumps, and enemies get their own
// hair, top and bottom.
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/animation/skinned_mesh_renderer.h"
#include "engine/math/color.h"
#include "engine/tween/tween.h"
#include "game/bodies/body_behaviour.h"
#include "game/bodies/poly_ik.h"
#include "game/data/enemy_parts.h"

namespace Game::Scripts::Bodies {

class GigiBodyBehaviour final : public BodyBehaviour {
public:
    BUMPA_COMPONENT(GigiBodyBehaviour)

    enum IkTarget : int {
        None = 0,
        LeftHand = 1,
        RightHand = 2,
        LeftFoot = 4,
        RightFoot = 8,
        Head = 16,
        Hands = 3,
        Feet = 12,
        AllButHead = 15,
        All = 31,
    };

    static const int Running, StartJump, Standup, StandupSmooth, RunSpeed, FallDown, FallBackDown;
    static constexpr int ButtIndex = 13;
    static constexpr int ClothButtIndex = 4;
    static constexpr int FaceSmileIndex = 0;

    void Configure(engine::Archive& a) override;

    void Initialize(BodyOwner* owner) override;
    void Dispose() override;
    void UpdateRunSpeed(float multiplier) override;
    void Move() override;
    void Stop() override;
    void Jump() override;
    void StandUp(bool smooth) override;
    void Fall() override;
    void FallBack() override;
    void Cheer(bool happy) override;
    void SquishButt(int count, std::function<void()> onComplete) override;

    /// The current bottom weight, 0..1; setting it moves the sitting point only, not the meshes.
    float SquishValue() const { return _currentButtWeight; }
    void SetSquishValue(float value);

    int GetHairSet() const { return int(_hairSet.size()); }
    void SetBodyPartAppearance(Models::EnemyParts enemyParts, int index, engine::Color color);
    engine::Color AccentColor() const override;

protected:
    void ApplyUpgrade(int level) override;

private:
    void ReshapeButt(float value);
    void ReshapeButtSmooth(float value, std::function<void()> onCompleted);
    static float GetButtValue(int level);
    void UpdateSittingPointPosition(float value);
    void MoveHips();
    void StopHips();
    void ChooseHair(int index);
    void ChooseTop(engine::Color color);
    void ChooseBottom(engine::Color color);
    void ToggleIk(IkTarget ikTarget, bool toggle);
    void ToggleIkSmooth(IkTarget ikTarget, bool toggle, float duration, bool rotateWeight);
    /// Keeps a tween from outliving this body.
    template <class T>
    T& Own(T& tween);

    engine::Ref<engine::SkinnedMeshRenderer> _skinnedMeshBody, _skinnedMeshCloth;
    std::vector<engine::Ref<engine::GameObject>> _hairSet;
    engine::Ref<engine::SkinnedMeshRenderer> _top, _bottom;
    engine::Ref<engine::SkinnedMeshRenderer> _face;
    engine::Ref<engine::Transform> _leftHip, _rightHip;
    engine::Ref<PolyIk> _polyIk;

    /// The running weight tween of each limb, by the limb's bit (left hand first, the head last): a
    /// fixed table, as limbs are toggled at every jump and landing.
    std::array<std::optional<engine::Tween>, 5> _ikTweeners;
    float _currentButtWeight = 0;
    engine::Tween _buttReshapeTweener;
    engine::Tween _squishTweener;
    // The swell before the recorded squish; kept so a new squish or Dispose can stop it too.
    engine::Tween _squishSwellTweener;
    std::vector<std::pair<float, std::function<void()>>> _reshapesAfterSquish;
    engine::Vector3 _initLeftHipPosition, _initRightHipPosition;
    bool _hipsMoving = false;
    const engine::Vector3 _targetSittingPointPosition{0, -0.058f, -0.442f};
    engine::Vector3 _squishDirection;
    engine::Vector3 _initialSittingPointPosition;
};

}  // namespace Game::Scripts::Bodies
