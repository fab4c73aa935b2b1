/*
 * Carries a character through a match: running, jumping on a target, being squashed, changing
 * level and being eliminated. A jump is a chain of callbacks: JumpTo turns and flies, the target's
 * OnJumpComplete seats the jumper and squishes, then ContinueAfterLanding takes the jumper on to a
 * connected target or back to the ground, while the squashed character settles its own fate in
 * ResolveLanding a little later. Each step looks its characters up again through references, since
 * either may be destroyed while a tween or delay runs. Initialize has to come first, as it finds
 * the body, the home parent and the trajectory builder that the rest relies on.
 */
#include "game/characters/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/process_state.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/scene/game_object.h"
#include "engine/tween/transform_tweens.h"
#include "framework/navigation/nav.h"
#include "framework/routines/coroutine_controller.h"
#include "game/bodies/body_behaviour.h"
#include "game/bodies/ik_swap_behaviour.h"
#include "game/characters/match_controller.h"
#include "game/data/game_moments.h"
#include "game/ui/in_game_panel.h"

namespace Game::Scripts::Characters {

using Controllers::MatchController;

namespace {
// Static events belong to no single character, so their handlers are emptied through the engine's
// process state. Initialising this constant is what does the registering.
const bool kRegistered = engine::ProcessState::Register(+[] {
    CharacterController::PointEarned.Clear();
    CharacterController::JumpedOn.Clear();
    CharacterController::Landed.Clear();
    CharacterController::AnyEliminated.Clear();
});
}  // namespace
using engine::Transform;
using engine::Vector3;
using Feedback::GameMoments;
using Feedback::Moment;
using KestroCoroutine::CoroutineController;

namespace {

/// Runs `action` after `seconds` of real time, unless the character is gone by then.
void AfterRealTime(float seconds, engine::Ref<CharacterController> self,
                   std::function<void(CharacterController&)> action) {
    CoroutineController::DoAfterGivenTime(
        seconds,
        [self, action = std::move(action)] {
            if (CharacterController* c = self.Get()) action(*c);
        },
        std::nullopt, false, true);
}

}  // namespace

void CharacterController::Configure(engine::Archive& a) {
    a.Field("_movementSpeed", _movementSpeed)
        .Field("_sittingPoint", _sittingPoint)
        .Field("_jumpDestination", _jumpDestination)
        .Field("_forwardJumpDirection", _forwardJumpDirection)
        .Field("_backwardJumpDirection", _backwardJumpDirection)
        .Field("_platformLayer", _platformLayer)
        .Field("_jumpForce", _jumpForce)
        .Field("_ikSwapBehaviour", _ikSwapBehaviour)
        .Field("_puffParticle", _puffParticle);
}

Bodies::BodyBehaviour* CharacterController::Body() const {
    return _body.Get();
}

int CharacterController::Level() const {
    Bodies::BodyBehaviour* body = Body();
    return body ? body->UpgradeLevel() : 0;
}

// Each level costs a quarter of the speed, down to half: level 0 gives 1, level 1 gives 0.75,
// level 2 gives 0.5, and level 3 would give 0.25 but is held at 0.5.
float CharacterController::ButtSpeedFactor() const {
    return std::clamp(1.0f - 0.25f * float(Level()), 0.5f, 1.0f);
}

void CharacterController::Initialize() {
    _body = gameObject().GetComponentInChildren<Bodies::BodyBehaviour>(true);
    // Remembered because a jumper is later parented to its target's seat; ResetParent brings it
    // back here.
    _defaultParent = transform().Parent();
    _isEliminated = false;
    _trajectoryBuilder = TrajectoryBuilder(1.0f, 0.01f, _platformLayer.value);
    if (Bodies::BodyBehaviour* body = Body()) {
        body->Initialize(this);
        // Set by hand this once: the handler that follows level changes is added only at the end
        // of Initialize.
        body->UpdateRunSpeed(ButtSpeedFactor());
    }
    if (Bodies::IkSwapBehaviour* ik = _ikSwapBehaviour.Get()) ik->SwapIkPoints(false);
    Stop();
    RegisterEvents();
}

// Whatever is added here has to be removed in UnregisterEvents, because the match events are
// static and can outlive this character.
void CharacterController::RegisterEvents() {
    MatchController::MatchStarted.Add(this, &CharacterController::OnMatchStarted);
    MatchController::MatchEnded.Add(this, &CharacterController::OnMatchEnded);
    if (Bodies::BodyBehaviour* body = Body())
        body->UpgradeLevelChanged.Add(this, &CharacterController::BodyOnUpgradeLevelChanged);
}

// Runs from Dispose and again from OnDestroy, so it has to bear a second call for the same
// registration.
void CharacterController::UnregisterEvents() {
    MatchController::MatchStarted.Remove(this, &CharacterController::OnMatchStarted);
    MatchController::MatchEnded.Remove(this, &CharacterController::OnMatchEnded);
    if (Bodies::BodyBehaviour* body = Body())
        body->UpgradeLevelChanged.Remove(this, &CharacterController::BodyOnUpgradeLevelChanged);
}

void CharacterController::Dispose() {
    if (Bodies::BodyBehaviour* body = Body()) body->Dispose();
    UnregisterEvents();
    engine::DoKill(transform());
}

void CharacterController::OnDestroy() {
    // A character destroyed with its level never leaves a handler behind on the match's static events.
    UnregisterEvents();
}

void CharacterController::Move() {
    _state = CharState::Moving;
    _canMove = true;
    if (Bodies::BodyBehaviour* body = Body()) body->Move();
}

void CharacterController::Stop() {
    _state = CharState::Waiting;
    _canMove = false;
    if (Bodies::BodyBehaviour* body = Body()) body->Stop();
}

void CharacterController::OnMatchEnded(bool) {
    Stop();
}

void CharacterController::BodyOnUpgradeLevelChanged(int) {
    if (Bodies::BodyBehaviour* body = Body()) body->UpdateRunSpeed(ButtSpeedFactor());
}

// The player's word is shown on each call, but the moment is raised only when the body's level
// really changed.
void CharacterController::Upgrade() {
    if (Bodies::BodyBehaviour* body = Body()) {
        int before = body->UpgradeLevel();
        body->Upgrade();
        if (IsPlayer()) ShootLevelSuccessWord(body->UpgradeLevel(), {}, {});
        if (body->UpgradeLevel() != before) GameMoments::Raise(Moment::Grew, {IsPlayer()});
    }
}

void CharacterController::Downgrade() {
    if (Bodies::BodyBehaviour* body = Body()) {
        int before = body->UpgradeLevel();
        body->Downgrade();
        if (IsPlayer()) ShootLevelSuccessWord(body->UpgradeLevel(), {}, {});
        if (body->UpgradeLevel() != before) GameMoments::Raise(Moment::Shrank, {IsPlayer()});
    }
}

void CharacterController::ResetUpgrades() {
    if (Bodies::BodyBehaviour* body = Body()) body->ResetUpgrades();
}

// The actions are handed on only while the in-game panel is the active one; otherwise neither is
// called, so nothing essential should wait for them.
void CharacterController::ShootLevelSuccessWord(int level, Action onStartAction, Action onCompleteAction) {
    KestroNavigation::PanelManager* panels = KestroNavigation::Nav::Panel();
    if (!panels) return;
    if (auto* inGame = dynamic_cast<UI::InGamePanel*>(panels->ActivePanelView()))
        inGame->ShootLevelSuccessWord(level, std::move(onStartAction), std::move(onCompleteAction));
}

// Dispose comes first, so the match's end can no longer reach this character and put its state
// back to Waiting. Listeners are told last, when the state is final and an enemy's body is already
// hidden.
void CharacterController::Eliminate() {
    Dispose();
    Stop();
    _isEliminated = true;
    // Has to follow Stop, which sets the state to Waiting.
    _state = CharState::Eliminated;
    if (!IsPlayer()) {
        if (engine::ParticleEffect* puff = _puffParticle.Get()) puff->Replay();
        if (Bodies::BodyBehaviour* body = Body()) body->gameObject().SetActive(false);
    }
    Eliminated.Raise(this);
    AnyEliminated.Raise(this);
    GameMoments::Raise(Moment::Eliminated);  // the player's loss or her doing: always her moment
}

// Turns about the vertical only, as the height difference is dropped. A target straight above or
// below gives no direction: the present rotation is kept and onComplete still comes after the
// usual turn time.
void CharacterController::LookAt(Transform& target, Action onComplete) {
    Vector3 dir = target.Position() - transform().Position();
    dir.y = 0;
    engine::Quaternion facing = dir.SqrMagnitude() > 1e-8f
                                    ? engine::Quaternion::LookRotation(dir.Normalized())
                                    : transform().Rotation();
    engine::DoRotate(transform(), facing, kTurnDuration).OnComplete(std::move(onComplete));
}

// The angle is measured from straight ahead to one side, so 60 covers a cone 120 degrees wide.
// Unlike in LookAt, height counts here.
bool CharacterController::IsInSight(const Transform& target, float sightAngle) const {
    Vector3 dir = (target.Position() - transform().Position()).Normalized();
    return Vector3::Angle(transform().Forward(), dir) < sightAngle;
}

// Two points, without the start, since the tween sets out from where the character is. The apex
// lies halfway along and above the end by half the height difference: from (0,0,0) to (4,2,0) it
// is (2,3,0). Going down from height 1 to 0 it is at 0.5, which makes a straight line.
std::vector<Vector3> CharacterController::GetJumpPath(Vector3 e) const {
    Vector3 s = transform().Position();
    Vector3 apex{s.x + (e.x - s.x) * 0.5f, e.y + std::fabs((e.y - s.y) * 0.5f), s.z + (e.z - s.z) * 0.5f};
    return {apex, e};
}

void CharacterController::Jump(Vector3 target, Action onComplete) {
    JumpPath(GetJumpPath(target), std::move(onComplete));
}

void CharacterController::Jump(std::vector<Vector3> path, Action onComplete) {
    JumpPath(path, std::move(onComplete));
}

// The duration is fixed, so a longer path is flown faster.
void CharacterController::JumpPath(const std::vector<Vector3>& path, Action onComplete) {
    _state = CharState::Jumping;
    if (Bodies::BodyBehaviour* body = Body()) body->Jump();
    GameMoments::Raise(Moment::Jumped, {IsPlayer()});
    engine::DoPath(transform(), path, kJumpDuration, engine::PathType::Linear, 10)
        .SetEase(engine::Ease::Linear)
        .OnComplete(std::move(onComplete));
}

// The reference supplies both the launch point and, by its forward axis, the direction. Without
// one the result is a default trajectory.
Trajectory CharacterController::CreateTrajectory(const Transform* reference) const {
    if (!reference) return {};
    return _trajectoryBuilder.CreateTrajectory(reference->Position(), reference->Forward(), _jumpForce);
}

Trajectory CharacterController::GetForwardJumpPath() const {
    return CreateTrajectory(_forwardJumpDirection.Get());
}

Trajectory CharacterController::GetBackWardJumpPath() const {
    return CreateTrajectory(_backwardJumpDirection.Get());
}

// Does not go through JumpPath, so the way back starts no jump on the body and raises no Jumped
// moment.
void CharacterController::JumpBack(Action onComplete) {
    _state = CharState::Jumping;
    Trajectory flight = CreateTrajectory(_backwardJumpDirection.Get());
    if (!flight.Hit.isValid) {
        // A flight that finds no ground would carry the character off the platform, out of the match for
        // good: hop down onto the nearest walkable point instead.
        engine::NavMeshHit ground;
        if (engine::NavMesh::SamplePosition(transform().Position(), ground, kLandingSearchRadius))
            flight.Path = GetJumpPath(ground.position);
    }
    // With nowhere to fly the callback still has to run: ContinueAfterLanding does its landing and
    // standing up there, and without it the character would stay in Jumping.
    if (flight.Path.empty()) {
        if (onComplete) onComplete();
        return;
    }
    engine::DoPath(transform(), flight.Path, kJumpBackDuration, engine::PathType::Linear, 10)
        .SetEase(engine::Ease::Linear)
        .OnComplete(std::move(onComplete));
}

void CharacterController::JumpTo(IJumpTarget* target) {
    if (!target) return;
    // Noted before take-off, so that a chain of connected targets cannot lead back to one already
    // used.
    _jumpedTargetsTempList.insert(target);
    Stop();
    // Set after Stop, which would overwrite it with Waiting.
    _state = CharState::Jumping;
    target->OnJumpStart();
    engine::Ref<CharacterController> self(this);
    // The raw interface pointer cannot tell whether its object still exists, so this reference to
    // the same object is tested before each use. A target that is not a component would end the
    // jump after the turn.
    engine::Ref<engine::Component> targetRef(dynamic_cast<engine::Component*>(target));
    LookAt(target->transform(), [self, targetRef, target] {
        CharacterController* me = self.Get();
        if (!me || !targetRef) return;
        // Read after the turn, so the jump aims at where the target is at take-off.
        Transform* destination = target->JumpDestination();
        Vector3 end = destination ? destination->Position() : target->transform().Position();
        me->Jump(end, [self, targetRef, target] {
            CharacterController* jumper = self.Get();
            if (!jumper || !targetRef) return;
            bool win = jumper->Level() >= target->Level();  // before anything changes
            target->OnJumpComplete(jumper, [self, targetRef, target, win] {
                if (CharacterController* c = self.Get())
                    c->ContinueAfterLanding(targetRef ? target : nullptr, win);
            });
        });
    });
}

// The target is null if it was destroyed meanwhile; the jumper then simply goes back down. An
// equal level counts as a win, as JumpTo compares with >=.
void CharacterController::ContinueAfterLanding(IJumpTarget* target, bool win) {
    // The jumper may still hang under the target's seat and has to leave it before it flies on.
    ResetParent();
    // Growing comes before the chain, so the next landing is judged at the new level.
    if (target && target->IsBuffer() && win) Upgrade();
    IJumpTarget* next = target ? target->ConnectedTarget() : nullptr;
    if (next && next->CanBeJumpedOn() && IsInSight(next->transform(), kChainSightAngle) &&
        !_jumpedTargetsTempList.count(next)) {
        JumpTo(next);
        return;
    }
    engine::Ref<CharacterController> self(this);
    JumpBack([self] {
        CharacterController* c = self.Get();
        if (!c) return;
        // The whole chain shares one list; it is emptied here, once the jumper is down.
        c->_jumpedTargetsTempList.clear();
        GameMoments::Raise(Moment::Landed, {c->IsPlayer()});
        Landed.Raise(c);
        if (Bodies::BodyBehaviour* body = c->Body()) body->FallBack();
        AfterRealTime(kStandUpDelay, self, [](CharacterController& me) { me.StandUp(true); });
    });
}

void CharacterController::OnJumpStart() {
    Stop();
}

// The body falls even without a jumper, but nothing else follows then. Otherwise the order is
// seat, squish, the jumper's callback, and after a delay the outcome, so the jumper is already
// leaving when this character stands up or vanishes.
void CharacterController::OnJumpComplete(IJumpTarget* jumper, Action onComplete) {
    if (Bodies::BodyBehaviour* body = Body()) body->Fall();
    if (!jumper) return;
    bool withPlayer = IsPlayer() || jumper->IsPlayer();
    GameMoments::Raise(Moment::Squashed, {withPlayer});
    JumpedOn.Raise(this, jumper);
    engine::Ref<CharacterController> self(this);
    engine::Ref<engine::Component> jumperRef(dynamic_cast<engine::Component*>(jumper));
    // Kept for the case that the jumper is destroyed before the outcome is settled.
    int lastKnownLevel = jumper->Level();
    PlaceTargetOnSittingPoint(
        jumper->transform(), [self, jumperRef, jumper, lastKnownLevel, onComplete, withPlayer] {
            CharacterController* me = self.Get();
            if (!me) return;
            auto afterSquish = [self, jumperRef, jumper, lastKnownLevel, onComplete, withPlayer] {
                if (onComplete) onComplete();
                AfterRealTime(kResolveDelay, self,
                              [jumperRef, jumper, lastKnownLevel, withPlayer](CharacterController& c) {
                                  // The jumper's level as it is now (it may have grown on the way back down).
                                  c.ResolveLanding(jumperRef ? jumper->Level() : lastKnownLevel, withPlayer);
                              });
            };
            if (Bodies::BodyBehaviour* body = me->Body())
                body->SquishButt(2, afterSquish);
            else
                afterSquish();
        });
}

// An enemy of level 1 under a jumper of level 2 is eliminated outright. The player in that place,
// or anyone on equal levels, is downgraded instead and is out only if that leaves level 0. At
// level 3 under a jumper of level 2 the character just stands up again.
void CharacterController::ResolveLanding(int jumperLevel, bool withPlayer) {
    // The delay before this call leaves time for the character to have been eliminated already.
    if (_isEliminated) return;
    int level = Level();
    if (level < jumperLevel && !IsPlayer()) {
        Eliminate();
    } else if (level <= jumperLevel) {
        Downgrade();
        if (Level() == 0)
            Eliminate();
        else
            StandUp(false);
    } else {
        GameMoments::Raise(Moment::BouncedOff, {withPlayer});
        StandUp(false);
    }
}

// Here the target is the one who sits down, namely the jumper. Without a seat the callback runs at
// once, so the landing goes on.
void CharacterController::PlaceTargetOnSittingPoint(Transform& target, Action onPlaced) {
    Transform* seat = _sittingPoint.Get();
    if (!seat) {
        if (onPlaced) onPlaced();
        return;
    }
    target.SetParent(seat, true);
    // Old tweens have to go before the new ones start: a leftover flight would pull against the
    // seat, and a later kill would stop these two as well.
    engine::DoKill(target);
    engine::DoLocalMove(target, Vector3::Zero(), kSeatDuration);
    // Both tweens last equally long, so one callback serves for the pair.
    engine::DoLocalRotate(target, kSeatAngles, kSeatDuration).OnComplete(std::move(onPlaced));
}

// The transform is put upright before the body's animation starts, and Stop then leaves the
// character Waiting.
void CharacterController::StandUp(bool smooth) {
    ResetTransform();
    if (Bodies::BodyBehaviour* body = Body()) body->StandUp(smooth);
    Stop();
}

void CharacterController::ResetParent() {
    transform().SetParent(_defaultParent.Get(), true);
}

// The parent comes first, because the angles and height below are relative to it. Tweens are
// killed so that none writes over the result. Only the heading and the ground position survive: a
// local position of (3, 0.4, -2) becomes (3, 0, -2).
void CharacterController::ResetTransform() {
    ResetParent();
    engine::DoKill(transform());
    Vector3 angles = transform().LocalEulerAngles();
    transform().SetLocalEulerAngles({0, angles.y, 0});
    Vector3 p = transform().LocalPosition();
    transform().SetLocalPosition({p.x, 0, p.z});
}

}  // namespace Game::Scripts::Characters
