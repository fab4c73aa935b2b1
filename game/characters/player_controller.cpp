/*
 * Turns the joystick and the release of the pointer into running and jumping for the player's
 * character. Each Update smooths the stick into a heading and a throttle, picks a jump target from
 * the list that the detector's enter and exit events maintain, and then turns and steps if
 * movement is allowed. Releasing the pointer jumps onto the chosen target or, without one, along
 * the forward path. A jump closes _inputEnabled, and a delayed callback in StandUp opens it again
 * unless the match has ended by then.
 */
#include "game/characters/player_controller.h"
#include "game/data/game_moments.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "engine/visuals/camera.h"
#include "framework/routines/coroutine_controller.h"
#include "framework/ui/kes_floating_joystick.h"
#include "framework/ui/kes_world_label.h"
#include "game/input/input_controller.h"
#include "game/level_objects/collision_detector.h"
#include "game/ui/indicator_behaviour.h"
#include "game/ui/leaderboard_database.h"
#include "plugins/pool/object_pool_extensions.h"

namespace Game::Scripts::Characters {

using Controllers::InputController;
using engine::Vector3;

namespace {

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

void PlayerController::Configure(engine::Archive& a) {
    CharacterController::Configure(a);
    a.Field("_targetDetector", _targetDetector)
        .Field("_indicator", _indicator)
        .Field("_barrierLayer", _barrierLayer)
        .Field("_jumpParticle", _jumpParticle)
        .Field("_nameUI", _nameUI)
        .Field("_jumpCoolDownTime", _jumpCoolDownTime);
}

IJumpTarget* PlayerController::CurrentTarget() const {
    return _currentTarget.Get();
}

void PlayerController::Initialize() {
    CharacterController::Initialize();
    SetFlagAndName();
    if (InputController* input = InputController::Instance()) _joystick = input->Joystick();
    // Starting from the current facing keeps UpdateRotation from turning her before the stick has
    // been touched.
    _direction = transform().Forward();
    ShowIndicator(false);
    // Set last, because Update does nothing until it is true.
    _isInitialized = true;
}

void PlayerController::SetFlagAndName() {
    using CpiTemplate::KestroFakeLeaderboard::Scripts::LeaderboardDatabase;
    auto* db = GetComponent<LeaderboardDatabase>();
    engine::GameObject* ui = _nameUI.Get();
    auto* label = ui ? ui->GetComponent<KestroUI::KesWorldLabel>() : nullptr;
    // Both the database on this object and the label on the name object are needed; with either
    // absent the label keeps what it shows.
    if (!db || !label) return;
    label->SetText(db->GetName(true));
    label->SetFlag(db->GetFlag(true));
}

void PlayerController::Dispose() {
    _isInitialized = false;
    CharacterController::Dispose();
    if (_jumpCoolDownTimer) StopRoutine(_jumpCoolDownTimer);
    _jumpCoolDownTimer = {};
    // A stopped cooldown routine does not reach its own last lines, so the permission to jump is
    // restored here.
    _canJump = true;
}

void PlayerController::RegisterEvents() {
    CharacterController::RegisterEvents();
    InputController::PointerUp.Add(this, &PlayerController::OnPointerUp);
    if (LevelObjects::CollisionDetector* detector = _targetDetector.Get()) {
        detector->TriggerEnter.Add(this, &PlayerController::TargetDetectorOnTriggerEnter);
        detector->TriggerExit.Add(this, &PlayerController::TargetDetectorOnTriggerExit);
    }
}

void PlayerController::UnregisterEvents() {
    CharacterController::UnregisterEvents();
    // The event is reached through the class, not through an input object, so this removal is
    // needed even when no InputController instance is left.
    InputController::PointerUp.Remove(this, &PlayerController::OnPointerUp);
    if (LevelObjects::CollisionDetector* detector = _targetDetector.Get()) {
        detector->TriggerEnter.Remove(this, &PlayerController::TargetDetectorOnTriggerEnter);
        detector->TriggerExit.Remove(this, &PlayerController::TargetDetectorOnTriggerExit);
    }
}

void PlayerController::Update() {
    if (!_isInitialized) return;
    CharacterController::Update();
    float dt = engine::Runtime::Current().clock().DeltaTime();
    if (engine::GameObject* label = _nameUI.Get())
        if (engine::Camera* cam = engine::Camera::main())
            label->transform().SetRotation(cam->transform().Rotation());
    // The stick and the target are updated even while she cannot move, so heading, throttle and
    // indicator are current when movement resumes.
    ReadJoystick(dt);
    UpdateIndicator();
    if (!CanMove()) {
        // Only a run reads the barrier ray. The cast would have brought the physics world up to date
        // here, and when that happens decides what Bullet sees (rebuilds in join order, poses), so the
        // sync stays where the cast was.
        engine::Physics::SyncTransforms();
        return;
    }
    // A hit blocks the step but not the turn, so she can still turn away from a barrier she has
    // run up to.
    _hitBarrier = engine::Physics::Raycast(transform().Position(), transform().Forward(), kBarrierDistance,
                                           _barrierLayer.value);
    UpdateRotation();
    UpdatePosition(dt);
}

void PlayerController::ReadJoystick(float dt) {
    engine::Vector2 input;
    if (KestroUI::KesFloatingJoystick* stick = _joystick.Get()) input = stick->Direction();
    // Closed input counts as a centred stick: the throttle fades out instead of dropping to zero
    // in one frame.
    if (!_inputEnabled) input = {};
    float throttle = 0;
    // Either axis alone can pass the dead zone. Inside it _direction is left as it was, so she
    // keeps her last heading when the stick is let go.
    if (std::fabs(input.x) >= kDeadZone || std::fabs(input.y) >= kDeadZone) {
        Move();
        float k = Clamp01(dt * kSmoothing);
        _direction = Vector3::LerpUnclamped(_direction, {input.x, 0, input.y}, k);
        throttle = 1;  // the stick steers; how far it is pushed does not change the speed
    }
    // Closes a share of the remaining gap each frame. With dt * kSmoothing at 0.2, a throttle
    // rising from 0 goes to 0.2, then 0.36. The clamp makes a very long frame land on the goal
    // instead of overshooting it.
    _movementSpeedFactor += (throttle - _movementSpeedFactor) * Clamp01(dt * kSmoothing);
}

void PlayerController::UpdateRotation() {
    Vector3 flat{_direction.x, 0, _direction.z};
    // Blending between opposite headings can pass close to zero length, which gives no usable
    // direction; below a length of 0.0001 the old facing stays.
    if (flat.SqrMagnitude() > 1e-8f) transform().SetForward(flat.Normalized());
}

void PlayerController::UpdatePosition(float dt) {
    if (_hitBarrier) return;
    // The step follows the facing, not the stick, so UpdateRotation has to run first. Factor 0.5,
    // dt 0.02 and speed 5 give a step of 0.05.
    Vector3 step = transform().Forward() * (_movementSpeedFactor * dt * MovementSpeed());
    if (StepLeavesPlatform(step)) return;
    transform().Translate(step);
}

bool PlayerController::StepLeavesPlatform(Vector3 step) const {
    // Standing on a platform, the player runs up to its edge and no further, rather than on into the
    // air beyond it; off any platform (or with none configured) she moves freely.
    if (_platformLayer.value == 0 || step.SqrMagnitude() <= 0) return false;
    auto groundBelow = [this](Vector3 at) {
        // The ray starts above the point so that it does not begin inside the platform's surface.
        // With a height of 1 and a depth of 2 it is 3 long and ends 2 below the point.
        return engine::Physics::Raycast(at + Vector3::Up() * kGroundProbeHeight, Vector3::Down(),
                                        kGroundProbeHeight + kGroundProbeDepth, _platformLayer.value,
                                        engine::QueryTriggerInteraction::Ignore);
    };
    // Ground ahead answers it whatever lies below her, and while she runs on a platform it is the one
    // probe needed. Probes only read the world (the first one's sync leaves nothing for the second).
    Vector3 here = transform().Position();
    // The margin makes her stop short of the edge. Normalizing is possible because a zero step has
    // already returned.
    Vector3 ahead = here + step + step.Normalized() * kEdgeMargin;
    // Ground ahead: she moves. None ahead but some below: she stops. None in either place: she
    // moves, so she cannot get stuck off a platform.
    return !groundBelow(ahead) && groundBelow(here);
}

// Takes the first entry that qualifies, in the order the targets entered the detector, not the
// nearest. The choice is made anew each frame, and OnPointerUp jumps to whatever the latest pass
// left in _currentTarget.
void PlayerController::UpdateIndicator() {
    const TargetRef* chosen = nullptr;
    for (const TargetRef& ref : _targetsInRange) {
        IJumpTarget* t = ref.Get();
        if (!t || !t->CanBeJumpedOn()) continue;
        if (Vector3::Distance(t->transform().Position(), transform().Position()) <= kTargetRange &&
            IsInSight(t->transform(), kTargetSightAngle)) {
            chosen = &ref;
            break;
        }
    }
    _currentTarget = chosen ? *chosen : TargetRef{};
    LockIndicator(chosen != nullptr);
}

void PlayerController::TargetDetectorOnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    auto* target = other->gameObject().GetComponentInParent<IJumpTarget>();
    if (!target || target == this) return;
    // The reference kept in the list is to a Component, so the interface pointer is cast across.
    // The cast is to a reference and throws std::bad_cast if an IJumpTarget is not also a
    // Component.
    auto* c = &dynamic_cast<engine::Component&>(*target);
    // Several colliders under one character lead to the same target, which must be listed once.
    for (const TargetRef& ref : _targetsInRange)
        if (ref.component.Get() == c) return;
    _targetsInRange.push_back({engine::Ref<engine::Component>(c), target});
}

void PlayerController::TargetDetectorOnTriggerExit(engine::Collider* other) {
    if (!other) return;
    auto* target = other->gameObject().GetComponentInParent<IJumpTarget>();
    if (!target || target == this) return;
    auto* c = &dynamic_cast<engine::Component&>(*target);
    // Matches by component identity, as the enter handler does; a target that is not listed
    // changes nothing.
    std::erase_if(_targetsInRange, [c](const TargetRef& r) { return r.component.Get() == c; });
}

void PlayerController::OnPointerUp() {
    // While a jump holds the input closed, releasing the pointer has no effect.
    if (!_inputEnabled) return;
    Stop();
    ShowIndicator(false);
    LockIndicator(false);
    // The target was chosen in an earlier Update and may have stopped being available since, so it
    // is asked again. This branch comes before the _canJump test, so the cooldown does not hold
    // back jumps onto a target.
    if (IJumpTarget* target = CurrentTarget(); target && target->CanBeJumpedOn()) {
        _inputEnabled = false;
        _currentTarget = {};
        JumpTo(target);
        return;
    }
    if (!_canJump) {
        // Undoes the hiding above, since no jump follows.
        ShowIndicator(true);
        return;
    }
    Trajectory flight = GetForwardJumpPath();
    static const int kBarrier = engine::LayerMask::NameToLayer("Barrier");
    // A free jump needs a valid landing point off the barrier layer and a path to follow; the
    // cooldown starts only once these hold.
    if (flight.Hit.isValid && flight.Hit.layer != kBarrier && !flight.Path.empty()) {
        StartJumpCoolDownTimer();
        _inputEnabled = false;
        // The jump may finish after this object is gone, so the callback holds a reference it can
        // test instead of a bare pointer.
        engine::Ref<PlayerController> self(this);
        Jump(flight.Path, [self] {
            if (PlayerController* p = self.Get()) p->OnFreeJumpLanded();
        });
        return;
    }
    ShowIndicator(true);  // nowhere to land
}

// Ends a free jump; a jump onto a target goes through JumpTo, which is not given this callback.
// StandUp comes last and starts the short delay after which input returns.
void PlayerController::OnFreeJumpLanded() {
    Feedback::GameMoments::Raise(Feedback::Moment::Landed);
    Landed.Raise(this);
    if (engine::ParticleEffect* original = _jumpParticle.Get())
        Plugins::OrvObjectPool::ObjectPoolExtensions::SpawnFor<engine::ParticleEffect>(
            original, transform().Position(), original->duration,
            [](engine::ParticleEffect& e) { e.Replay(); });
    StandUp(false);
}

void PlayerController::StartJumpCoolDownTimer() {
    // A countdown still running would set _canJump too early for the new one, so it is stopped
    // first.
    if (_jumpCoolDownTimer) StopRoutine(_jumpCoolDownTimer);
    _jumpCoolDownTimer = StartRoutine(JumpCoolDownRoutine());
}

engine::Routine PlayerController::JumpCoolDownRoutine() {
    _canJump = false;
    float elapsed = 0;
    while (elapsed < _jumpCoolDownTime) {
        // Time is counted in fixed physics steps: a cooldown of 0.5 with steps of 0.02 lasts about
        // 25 of them.
        elapsed += engine::Runtime::Current().clock().FixedDeltaTime();
        co_yield engine::WaitForFixedUpdate{};
    }
    _canJump = true;
    // Clearing the handle tells Dispose and the next start that nothing is left to stop.
    _jumpCoolDownTimer = {};
}

void PlayerController::StandUp(bool smooth) {
    CharacterController::StandUp(smooth);
    engine::Ref<PlayerController> self(this);
    KestroCoroutine::CoroutineController::DoAfterGivenTime(
        smooth ? 0.5f : 0.2f,
        [self] {
            PlayerController* p = self.Get();
            if (!p) return;
            // The end of the match is read when the delay runs out, not when it begins, so a match
            // that ends in between leaves input closed and the indicator hidden.
            p->_inputEnabled = !p->_isMatchEnded;
            p->ShowIndicator(!p->_isMatchEnded);
        },
        std::nullopt, false, true);
}

void PlayerController::OnJumpStart() {
    CharacterController::OnJumpStart();
    ShowIndicator(false);
    // Also covers jumps that did not begin in OnPointerUp. Input stays closed until StandUp's
    // callback or the start of a match opens it.
    _inputEnabled = false;
}

void PlayerController::OnMatchStarted() {
    _isMatchEnded = false;
    ShowIndicator(true);
    _inputEnabled = true;
}

void PlayerController::OnMatchEnded(bool success) {
    CharacterController::OnMatchEnded(success);
    // Besides closing input now, this flag keeps a pending StandUp callback from opening it again.
    _isMatchEnded = true;
    ShowIndicator(false);
    _inputEnabled = false;
}

void PlayerController::ShowIndicator(bool show) {
    if (UI::IndicatorBehaviour* indicator = _indicator.Get()) indicator->Toggle(show);
}

void PlayerController::LockIndicator(bool locked) {
    if (UI::IndicatorBehaviour* indicator = _indicator.Get()) indicator->ChangeColor(locked);
}

}  // namespace Game::Scripts::Characters
