#pragma once
// The squashable ball: squashes down and springs back under a jumper, and bursts in a puff of its own
// colour when the jumper is heavy enough.
#include "engine/tween/tween.h"
#include "engine/visuals/particle_effect.h"
#include "game/level_objects/base_squishable_behaviour.h"

namespace Game::Scripts::LevelObjects {

class PlatesBallBehaviour final : public BaseSquishableBehaviour {
public:
    BUMPA_COMPONENT(PlatesBallBehaviour)

    static constexpr float kSquishDownDuration = 0.15f;
    static constexpr float kSquishUpDuration = 0.1f;
    /// Real time between the burst and the ball leaving the platform.
    static constexpr float kExplodeDelay = 0.2f;

    void Initialize() override;
    void Dispose() override;
    float CurrentBlendShapeValue() const { return _currentBlendShapeValue; }

    void Configure(engine::Archive& a) override;

protected:
    void UpdateSittingPointPosition(float value) override;
    void Squish(Action onComplete) override;
    void Explode() override;

private:
    void SetExplosionParticleColor();
    /// 0 at rest, 1 fully squashed; the ball's mesh follows it.
    void SetBlendShape(float value);

    engine::Ref<engine::ParticleEffect> _particleSystem;
    engine::TweenRef _blendShapeTweener;
    float _currentBlendShapeValue = 0;
    const engine::Vector3 _targetSittingPointPosition{0, -0.365f, 0};
    engine::Vector3 _squishDirection;
    engine::Vector3 _initialSittingPointPosition;
    /// The mesh's rest scale; squashing flattens it as the mesh's blend shape would.
    engine::Vector3 _restScale{1, 1, 1};
};

}  // namespace Game::Scripts::LevelObjects
