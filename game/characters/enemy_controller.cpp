/*
 * Runs an enemy as a loop of searching, walking and jumping. While the state is SearchingTarget,
 * Update draws a random item, reserves it and sends the nav agent there; a coroutine watches the
 * walk, and arriving, stalling or losing the item leads back to the search. The detector volume
 * can break off a walk with a jump onto another target, for which the agent is switched off, and
 * StandUp resumes the search after a delay. SetTarget takes an item's reservation and Destroyed
 * handler together, and RemoveCurrentTarget releases both.
 */
#include "game/characters/enemy_controller.h"

#include "engine/core/random.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "engine/visuals/camera.h"
#include "framework/routines/coroutine_controller.h"
#include "game/level_objects/base_squishable_behaviour.h"
#include "game/level_objects/collectables.h"
#include "game/level_objects/collision_detector.h"
#include "game/level_objects/spawn_controller.h"
#include "game/ui/leaderboard_database.h"

namespace Game::Scripts::Characters {

using CpiTemplate::KestroFakeLeaderboard::Scripts::LeaderboardDatabase;
using LevelObjects::BaseInteractableBehaviour;
using LevelObjects::SpawnController;

void EnemyController::Configure(engine::Archive& a) {
    CharacterController::Configure(a);
    a.Field("_targetDetector", _targetDetector)
        .Field("_nameUI", _nameUI)
        .Field("_flagImage", _flagImage)
        .Field("_name", _name);
}

// Reads the agent instead of the base class's flag, so an enemy without a path counts as standing
// even after Move().
bool EnemyController::IsMoving() const {
    engine::NavMeshAgent* agent = _agent.Get();
    return agent && agent->Enabled() && !agent->isStopped() && agent->hasPath();
}

BaseInteractableBehaviour* EnemyController::CurrentTarget() const {
    return _currentTarget.Get();
}

const std::string& EnemyController::DisplayedName() const {
    return _displayedName;
}

void EnemyController::Initialize() {
    // Fetched before the base initialisation, so that any override reached from there already
    // finds the agent.
    _agent = GetComponent<engine::NavMeshAgent>();
    CharacterController::Initialize();
    SetFlagAndName();
    UpdateSpeed();
    _isInitialized = true;
    if (auto* detector = _targetDetector.Get()) detector->Deactivate();
}

void EnemyController::SetFlagAndName() {
    _leaderboardDatabase = GetComponent<LeaderboardDatabase>();
    LeaderboardDatabase* db = _leaderboardDatabase.Get();
    if (!db) return;
    _displayedName = db->GetName(false);
    engine::Sprite flag = db->GetFlag(false);
    if (auto* text = _name.Get()) {
        text->SetText(_displayedName);
        text->SetFlag(flag);
    }
    if (auto* image = _flagImage.Get()) image->SetSprite(flag);
}

// The agent keeps its own speed, so this must run again after each level change. With the default
// speed of 4 it gets 4, 3 or 2 as the factor falls from 1 to 0.75 to 0.5.
void EnemyController::UpdateSpeed() {
    if (auto* agent = _agent.Get()) agent->SetSpeed(MovementSpeed());
}

void EnemyController::BodyOnUpgradeLevelChanged(int level) {
    CharacterController::BodyOnUpgradeLevelChanged(level);
    UpdateSpeed();
}

void EnemyController::OnMatchStarted() {
    // The delayed call holds a Ref to the detector, which may be gone by the time the delay ends.
    engine::Ref<LevelObjects::CollisionDetector> detector = _targetDetector;
    KestroCoroutine::CoroutineController::DoAfterGivenTime(kDetectorDelay, [detector] {
        if (auto* d = detector.Get()) d->Activate();
    });
    _canMakeDecision = true;
    RemoveCurrentTarget();
    SetAgentEnabled(true);
    SetState(CharState::SearchingTarget);
}

void EnemyController::OnMatchEnded(bool /*success*/) {
    Stop();
    _canMakeDecision = false;
}

void EnemyController::Update() {
    if (!_isInitialized) return;
    if (engine::GameObject* label = _nameUI.Get())
        if (engine::Camera* camera = engine::Camera::main())
            label->transform().SetRotation(camera->transform().Rotation());
    if (_canMakeDecision) MakeDecision();
}

void EnemyController::MakeDecision() {
    if (State() != CharState::SearchingTarget) return;
    BaseInteractableBehaviour* item = nullptr;
    if (TryFindTarget(item)) SetTarget(item);
}

// Rolls run from 0 to 100, as the upper bound is exclusive, so a chance of 50 would pass on 50 of
// 101 values. The first roll picks food or squishables, the second the kind of food. If nothing of
// the drawn kind is available the state stays SearchingTarget, and the next Update rolls afresh.
bool EnemyController::TryFindTarget(BaseInteractableBehaviour*& target) {
    target = nullptr;
    SpawnController* spawner = SpawnController::Instance();
    if (!spawner) return false;
    if (engine::Random::Range(0, 101) < kFoodChance) {
        if (engine::Random::Range(0, 101) < kFastFoodChance)
            spawner->GetOfKind<LevelObjects::FastFoodBehaviour>(false, _candidates);
        else
            spawner->GetOfKind<LevelObjects::VegetableBehaviour>(false, _candidates);
    } else {
        spawner->GetOfKind<LevelObjects::BaseSquishableBehaviour>(false, _candidates);
    }
    if (_candidates.empty()) return false;
    target = _candidates[size_t(engine::Random::Range(0, static_cast<int>(_candidates.size())))];
    return engine::Ref<BaseInteractableBehaviour>(target).Get() != nullptr;
}

void EnemyController::SetTarget(BaseInteractableBehaviour* item) {
    // The old item is released before the field is overwritten; otherwise it would stay reserved
    // and keep its handler on this enemy.
    RemoveCurrentTarget();
    _currentTarget = item;
    item->Reserve();
    item->Destroyed.Add(this, &EnemyController::OnTargetDestroyed);
    MoveTo(item->transform().Position());
}

void EnemyController::MoveTo(engine::Vector3 destination) {
    engine::NavMeshAgent* agent = _agent.Get();
    // Returning before Move() leaves the state untouched, so a searching enemy draws again on the
    // next Update, and SetTarget then frees this item.
    if (!agent || !agent->isOnNavMesh()) return;
    agent->SetDestination({destination.x, Component::transform().Position().y, destination.z});
    // Two routines running at once would each call FindNewTarget, and the older one could drop the
    // new target.
    StopArrivalRoutine();
    _destinationReachedRoutine = StartRoutine(DestinationReachedRoutine());
    Move();
}

engine::Routine EnemyController::DestinationReachedRoutine() {
    // Puts a fixed update between setting the destination and the first look at the agent.
    co_yield engine::WaitForFixedUpdate{};
    // The crowd's separation can hold an agent still a little short of its goal for good; waiting
    // for the exact distance there would leave the enemy standing for the rest of the match.
    float stillFor = 0;
    for (;;) {
        if (CanMove()) {
            engine::NavMeshAgent* agent = _agent.Get();
            if (agent && !agent->pathPending()) {
                bool still = agent->velocity().SqrMagnitude() < kStillSpeed * kStillSpeed;
                // Adds up unbroken standing time: one frame at or above kStillSpeed starts the
                // count again, while a pending path leaves it unchanged.
                stillFor = still ? stillFor + engine::Runtime::Current().clock().DeltaTime() : 0;
                if (agent->remainingDistance() < kArrivalDistance || stillFor >= kStillTime) {
                    FindNewTarget();
                    co_return;
                }
            }
        } else {
            // Time spent unable to move must not count as being stuck.
            stillFor = 0;
        }
        co_yield engine::WaitForNextFrame{};
    }
}

void EnemyController::StopArrivalRoutine() {
    StopRoutine(_destinationReachedRoutine);
    _destinationReachedRoutine = {};
}

void EnemyController::FindNewTarget() {
    RemoveCurrentTarget();
    // The agent may still be off from a jump, and MoveTo needs it to walk again.
    SetAgentEnabled(true);
    SetState(CharState::SearchingTarget);
}

void EnemyController::RemoveCurrentTarget() {
    BaseInteractableBehaviour* item = _currentTarget.Get();
    // Cleared before the item is told, so code reached from RemoveReserve already sees no target.
    // With no target the call does nothing, which lets callers use it freely.
    _currentTarget = nullptr;
    if (!item) return;
    item->RemoveReserve();
    item->Destroyed.Remove(this, &EnemyController::OnTargetDestroyed);
}

void EnemyController::OnTargetDestroyed(BaseInteractableBehaviour* item) {
    item->Destroyed.Remove(this, &EnemyController::OnTargetDestroyed);
    // In other states, such as during a jump, the loss of the item must not restart the search or
    // switch the agent back on; StandUp does that later.
    if (State() != CharState::Waiting && State() != CharState::Moving) return;
    StopArrivalRoutine();
    RemoveCurrentTarget();
    SetAgentEnabled(true);
    SetState(CharState::SearchingTarget);
}

void EnemyController::Move() {
    CharacterController::Move();
    // The agent's stop flag is touched only while it is enabled, since a jump switches it off.
    if (engine::NavMeshAgent* agent = _agent.Get(); agent && agent->Enabled()) agent->SetIsStopped(false);
}

void EnemyController::Stop() {
    CharacterController::Stop();
    if (engine::NavMeshAgent* agent = _agent.Get(); agent && agent->Enabled()) agent->SetIsStopped(true);
}

void EnemyController::SetAgentEnabled(bool on) {
    if (engine::NavMeshAgent* agent = _agent.Get()) agent->SetEnabled(on);
}

void EnemyController::TargetDetectorOnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    IJumpTarget* target = other->gameObject().GetComponent<IJumpTarget>();
    if (!target || target == this || State() != CharState::Moving) return;
    if (!IsInSight(target->transform(), kSightAngle) || !target->CanBeJumpedOn()) return;
    // One decision per entry into the volume.
    if (engine::Random::Range(0, 101) >= kJumpChance && target->Level() >= Level()) return;
    StopArrivalRoutine();
    // The agent must let go of the transform before the jump moves it.
    SetAgentEnabled(false);
    RemoveCurrentTarget();
    JumpTo(target);
}

// Ends the walk completely: the item becomes free for others, and the arrival routine can't start
// a new search in the middle of the jump.
void EnemyController::OnJumpStart() {
    Stop();
    RemoveCurrentTarget();
    StopArrivalRoutine();
}

void EnemyController::StandUp(bool smooth) {
    CharacterController::StandUp(smooth);
    engine::Ref<EnemyController> self(this);
    // The enemy may be destroyed or eliminated during the delay, so both are checked before it
    // searches again.
    KestroCoroutine::CoroutineController::DoAfterGivenTime(smooth ? 0.5f : 0.2f, [self] {
        if (EnemyController* enemy = self.Get(); enemy && !enemy->IsEliminated()) enemy->FindNewTarget();
    });
}

void EnemyController::Eliminate() {
    CharacterController::Eliminate();
    // A hidden body must not keep pushing the live agents of the crowd away from their goals.
    SetAgentEnabled(false);
    if (engine::GameObject* label = _nameUI.Get()) label->SetActive(false);
    // Keeps Update from choosing targets, whatever state the character is left in.
    _canMakeDecision = false;
}

void EnemyController::Dispose() {
    _isInitialized = false;
    CharacterController::Dispose();
    StopAllRoutines();
    // Without this the item would stay reserved and still hold a handler to the disposed enemy.
    RemoveCurrentTarget();
}

void EnemyController::RegisterEvents() {
    CharacterController::RegisterEvents();
    if (auto* detector = _targetDetector.Get())
        detector->TriggerEnter.Add(this, &EnemyController::TargetDetectorOnTriggerEnter);
}

// Must mirror RegisterEvents with the same object and method, or the detector would go on calling
// this enemy.
void EnemyController::UnregisterEvents() {
    CharacterController::UnregisterEvents();
    if (auto* detector = _targetDetector.Get())
        detector->TriggerEnter.Remove(this, &EnemyController::TargetDetectorOnTriggerEnter);
}

}  // namespace Game::Scripts::Characters
