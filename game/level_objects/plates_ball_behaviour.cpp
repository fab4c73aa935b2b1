/*
 * Animates the ball with tweens that drive a single squish value, from which both the mesh scale
 * and the sitting point follow, so a seated jumper sinks and rises with the surface. Initialize
 * records the rest pose these are computed from. A burst replays the particles and gives the ball
 * back after a short delay.
 */
#include "game/level_objects/plates_ball_behaviour.h"

#include "engine/scene/game_object.h"
#include "engine/tween/tween_manager.h"

namespace Game::Scripts::LevelObjects {

void PlatesBallBehaviour::Configure(engine::Archive& a) {
    BaseSquishableBehaviour::Configure(a);
    a.Field("_particleSystem", _particleSystem);
}

void PlatesBallBehaviour::Initialize() {
    // Must come first: the base picks the random colour that the particles take over on the next
    // line.
    BaseSquishableBehaviour::Initialize();
    SetExplosionParticleColor();
    if (engine::Transform* seat = SittingPoint()) {
        _initialSittingPointPosition = seat->LocalPosition();
        // The full travel of the seat from rest to squashed. With a rest height of 0.5 it is
        // -0.865 in y, so a squish value of 0.5 puts the seat at 0.0675.
        _squishDirection = _targetSittingPointPosition - _initialSittingPointPosition;
    }
    if (engine::MeshRenderer* mesh = Renderer()) _restScale = mesh->transform().LocalScale();
}

void PlatesBallBehaviour::SetExplosionParticleColor() {
    engine::ParticleEffect* effect = _particleSystem.Get();
    if (!effect) return;
    for (engine::ParticleEffect* e :
         effect->gameObject().GetComponentsInChildren<engine::ParticleEffect>(true))
        e->startColors = {Color()};
}

void PlatesBallBehaviour::UpdateSittingPointPosition(float value) {
    if (engine::Transform* seat = SittingPoint())
        seat->SetLocalPosition(_initialSittingPointPosition + _squishDirection * value);
}

void PlatesBallBehaviour::SetBlendShape(float value) {
    _currentBlendShapeValue = value;
    // Stores the clamped value and moves the seat; the mesh below reads the clamped value back, so
    // an overshooting tween cannot stretch it.
    SetSquishValue(value);
    if (engine::MeshRenderer* mesh = Renderer()) {
        // Flattened to 60% of its height and widened to keep its volume, as the sculpted shape does.
        float v = SquishValue();
        // Computed from the rest scale, not the current one, so repeated squishes do not add up.
        // At v = 1 the factors are 1.25, 0.6 and 1.25, about 0.94 of the rest volume.
        mesh->transform().SetLocalScale(
            {_restScale.x * (1 + 0.25f * v), _restScale.y * (1 - 0.4f * v), _restScale.z * (1 + 0.25f * v)});
    }
}

void PlatesBallBehaviour::Squish(Action onComplete) {
    auto& tweens = engine::TweenManager::Current();
    engine::Ref<engine::Component> self(this);
    // Starts from the current value, so a ball that is still partly squashed does not jump back to
    // rest first. The caller's onComplete is moved on to the second tween and runs after the
    // spring back, about 0.25 s in total.
    _blendShapeTweener =
        tweens
            .Value(_currentBlendShapeValue, 1.0f, kSquishDownDuration, [this](float v) { SetBlendShape(v); })
            .SetTarget(this)
            .SetLink([self] { return self.Get() != nullptr; })
            .OnComplete([this, self, onComplete = std::move(onComplete)]() mutable {
                if (!self.Get()) return;
                // Replaces the finished tween's handle, so that Dispose kills whichever half is
                // running.
                _blendShapeTweener = engine::TweenManager::Current()
                                         .Value(_currentBlendShapeValue, 0.0f, kSquishUpDuration,
                                                [this](float v) { SetBlendShape(v); })
                                         .SetTarget(this)
                                         .SetLink([self] { return self.Get() != nullptr; })
                                         .OnComplete(std::move(onComplete));
            });
}

void PlatesBallBehaviour::Explode() {
    if (engine::ParticleEffect* effect = _particleSystem.Get()) effect->Replay();
    engine::Ref<engine::Component> self(this);
    // The delay leaves the puff time to show and lets the jumper's own callback run before the
    // ball is recycled.
    engine::TweenManager::Current()
        .DelayedCall(
            kExplodeDelay,
            [this, self] {
                if (self.Get()) DestroyItem();
            },
            /*realTime=*/true)
        .SetTarget(this);
}

void PlatesBallBehaviour::Dispose() {
    BaseSquishableBehaviour::Dispose();
    // At shutdown the tween manager may already be gone, and the handle is then left alone.
    if (engine::TweenManager::CurrentOrNull()) _blendShapeTweener.Kill(false);
}

}  // namespace Game::Scripts::LevelObjects
