#pragma once
// The character the user steers. While a finger is down the on-screen stick drives it: it turns smoothly
// towards the stick's direction and runs. Lifting the finger jumps: onto the target its ground ring has
// locked on to, or else straight ahead along the predicted flight, when that lands on a surface that is
// no barrier and the free jump is not cooling down.
#include <vector>

#include "engine/math/vector.h"
#include "engine/physics/layer_mask.h"
#include "engine/routines/routine.h"
#include "framework/ui/kes_floating_joystick.h"
#include "game/characters/character_controller.h"
#include "game/level_objects/collision_detector.h"
#include "game/ui/indicator_behaviour.h"

namespace Game::Scripts::Characters {

class PlayerController : public CharacterController {
public:
    BUMPA_COMPONENT(PlayerController)

    /// A stick deflection below this on both axes is none.
    static constexpr float kDeadZone = 0.1f;
    /// How fast the heading and the throttle follow the stick (per second).
    static constexpr float kSmoothing = 15.0f;
    static constexpr float kBarrierDistance = 1.0f;
    /// The edge check looks for ground from this high above a point down to this deep below it, and
    /// keeps the player this far in from the edge.
    static constexpr float kGroundProbeHeight = 1.0f;
    static constexpr float kGroundProbeDepth = 1.5f;
    static constexpr float kEdgeMargin = 0.3f;
    static constexpr float kTargetRange = 6.0f;
    static constexpr float kTargetSightAngle = 45.0f;

    bool IsMoving() const override { return CanMove(); }
    bool IsPlayer() const override { return true; }
    bool InputEnabled() const { return _inputEnabled; }
    bool CanJump() const { return _canJump; }
    /// Whether a barrier stood within reach ahead the last time she ran (she looks only while running).
    bool HitBarrier() const { return _hitBarrier; }
    /// The target lifting the finger would jump onto, or null.
    IJumpTarget* CurrentTarget() const;
    UI::IndicatorBehaviour* Indicator() const { return _indicator.Get(); }
    LevelObjects::CollisionDetector* TargetDetector() const { return _targetDetector.Get(); }
    float MovementSpeedFactor() const { return _movementSpeedFactor; }

    void Initialize() override;
    void Dispose() override;
    void Update() override;
    void StandUp(bool smooth) override;
    void OnJumpStart() override;
    void OnMatchStarted() override;
    void OnMatchEnded(bool success) override;
    void Configure(engine::Archive& a) override;

protected:
    void RegisterEvents() override;
    void UnregisterEvents() override;

private:
    void ReadJoystick(float dt);
    void UpdateRotation();
    void UpdatePosition(float dt);
    void UpdateIndicator();
    void TargetDetectorOnTriggerEnter(engine::Collider* other);
    void TargetDetectorOnTriggerExit(engine::Collider* other);
    void OnPointerUp();
    void OnFreeJumpLanded();
    void StartJumpCoolDownTimer();
    engine::Routine JumpCoolDownRoutine();
    void ShowIndicator(bool show);
    void LockIndicator(bool locked);
    /// The label reads "YOU" under the flag of the rest of the world.
    void SetFlagAndName();
    /// True when the player stands on a platform and `step` would take her past its edge.
    bool StepLeavesPlatform(engine::Vector3 step) const;

    engine::Ref<LevelObjects::CollisionDetector> _targetDetector;
    engine::Ref<UI::IndicatorBehaviour> _indicator;
    engine::LayerMask _barrierLayer;
    engine::Ref<engine::ParticleEffect> _jumpParticle;
    engine::Ref<engine::GameObject> _nameUI;
    bool _inputEnabled = false;
    engine::Ref<KestroUI::KesFloatingJoystick> _joystick;
    engine::Vector3 _direction;
    float _movementSpeedFactor = 0;
    bool _isInitialized = false;
    /// A target kept with the interface it was found as, so the per-frame choice casts nothing: the
    /// reference says whether the component still lives, and while it does the interface is its own.
    struct TargetRef {
        engine::Ref<engine::Component> component;
        IJumpTarget* target = nullptr;
        IJumpTarget* Get() const { return component.Get() ? target : nullptr; }
    };
    TargetRef _currentTarget;
    bool _hitBarrier = false;
    bool _canJump = true;
    float _jumpCoolDownTime = 1;
    engine::RoutineId _jumpCoolDownTimer;
    bool _isMatchEnded = false;
    /// Targets inside the detector, in the order they came in.
    std::vector<TargetRef> _targetsInRange;
};

}  // namespace Game::Scripts::Characters
