#pragma once
// Virtual cameras: shots that a brain on the main camera shows. A virtual camera is live exactly while it
// is enabled on an active object; the brain shows the live one of highest priority (the most recently
// activated on a tie) and blends to a newly chosen one over the blend time, easing in and out. The
// renderer keeps drawing through the main camera, which the brain moves.
#include <cstdint>
#include <vector>

#include "engine/core/event.h"
#include "engine/math/quaternion.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace engine {

class Camera;

class VirtualCamera final : public Component {
public:
    BUMPA_COMPONENT(VirtualCamera)

    int priority = 10;
    /// The camera keeps `followOffset` (world axes) from this target, closing the gap with
    /// `followDamping` seconds of lag (0: at once); without one it stays where its object is.
    Ref<Transform> follow;
    /// The camera turns to face this target with `lookAtDamping` seconds of lag; without one it keeps
    /// its object's rotation.
    Ref<Transform> lookAt;
    Vector3 followOffset{0, 8, -8};
    /// Added (world axes) to the look-at target's position: a shot can aim between its target and
    /// something beside it.
    Vector3 lookAtOffset{0, 0, 0};
    float followDamping = 0.5f;
    float lookAtDamping = 0.2f;
    float fieldOfView = 60;

    bool IsLive() const { return IsActiveAndEnabled(); }
    uint64_t ActivationStamp() const { return activation_; }
    /// Moves the camera's object one frame of `dt` towards its shot (the brain calls it for live cameras).
    void UpdateShot(float dt);

    void Configure(Archive& a) override;
    void OnEnable() override;
    void OnDisable() override;
    /// The live virtual cameras, in no particular order.
    static const std::vector<VirtualCamera*>& Live();

private:
    uint64_t activation_ = 0;
    int32_t liveSlot_ = -1;
    bool fresh_ = true;  // just went live: take the shot without lag
};

/// On the main camera. Shows the best live virtual camera, blending when the choice changes.
class CameraBrain final : public Component {
public:
    BUMPA_COMPONENT(CameraBrain)

    /// Seconds a change of shot blends over (0: a cut).
    float defaultBlend = 1.0f;

    bool IsBlending() const { return blending_; }
    /// The next change of shot (or the current one, when a blend runs) lands at once instead of blending:
    /// a new level must not open on the close-up of the last one.
    void Cut() { cutPending_ = true; }
    VirtualCamera* ActiveVirtualCamera() const { return active_.Get(); }
    /// Runs after every component's late step, so the shots see where everything ended up this frame.
    void ManualUpdate(float dt);

    void Configure(Archive& a) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    VirtualCamera* Choose() const;
    /// The camera beside the brain, looked for again only when the lookup stamp has moved.
    Camera* OwnCamera();

    GameObject::LookupStamp cameraStamp_;
    Camera* camera_ = nullptr;
    Ref<VirtualCamera> active_;
    bool blending_ = false;
    bool cutPending_ = false;
    float blendTime_ = 0;
    float blendDuration_ = 0;
    Vector3 fromPosition_;
    Quaternion fromRotation_;
    float fromFov_ = 60;
    EventToken token_;
};

}  // namespace engine
