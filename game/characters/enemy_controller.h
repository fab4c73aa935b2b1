#pragma once
// A computer-driven opponent. While it has nothing to do it picks a free food item or ball at random,
// reserves it and walks there on the navigation mesh; whenever another jump target enters its detection
// volume in front of it, it may jump: always onto a lighter one, otherwise on a coin toss.
#include <functional>
#include <vector>

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/routines/routine.h"
#include "engine/ui/image.h"
#include "framework/ui/kes_world_label.h"
#include "game/characters/character_controller.h"

namespace CpiTemplate::KestroFakeLeaderboard::Scripts {
class LeaderboardDatabase;
}
namespace Game::Scripts::LevelObjects {
class BaseInteractableBehaviour;
class CollisionDetector;
}  // namespace Game::Scripts::LevelObjects

namespace Game::Scripts::Characters {

class EnemyController final : public CharacterController {
public:
    BUMPA_COMPONENT(EnemyController)

    /// Out of 101 draws, below this one looks for food, from it on for a ball.
    static constexpr int kFoodChance = 70;
    /// Out of 101 draws, below this the food looked for is fast food, from it on vegetables.
    static constexpr int kFastFoodChance = 40;
    /// Out of 101 draws, below this the enemy jumps onto a target that is not lighter.
    static constexpr int kJumpChance = 50;
    static constexpr float kSightAngle = 60;
    static constexpr float kArrivalDistance = 0.1f;
    /// An agent slower than this (m/s) for kStillTime seconds of game time has arrived wherever it is.
    static constexpr float kStillSpeed = 0.05f;
    static constexpr float kStillTime = 1.0f;
    /// Real seconds after the match starts before the detection volume wakes.
    static constexpr float kDetectorDelay = 1;

    bool IsMoving() const override;
    bool IsPlayer() const override { return false; }
    void Initialize() override;
    void Dispose() override;
    void Eliminate() override;
    void OnJumpStart() override;
    void Move() override;
    void Stop() override;
    void StandUp(bool smooth) override;

    /// The item the enemy has reserved and walks to, or none.
    LevelObjects::BaseInteractableBehaviour* CurrentTarget() const;
    bool CanMakeDecision() const { return _canMakeDecision; }
    const std::string& DisplayedName() const;

    void BodyOnUpgradeLevelChanged(int level) override;
    void OnMatchStarted() override;
    void OnMatchEnded(bool success) override;
    void Update() override;
    void Configure(engine::Archive& a) override;

protected:
    void RegisterEvents() override;
    void UnregisterEvents() override;

private:
    void SetFlagAndName();
    void UpdateSpeed();
    void MakeDecision();
    bool TryFindTarget(LevelObjects::BaseInteractableBehaviour*& target);
    void SetTarget(LevelObjects::BaseInteractableBehaviour* item);
    void MoveTo(engine::Vector3 destination);
    engine::Routine DestinationReachedRoutine();
    void StopArrivalRoutine();
    void FindNewTarget();
    void RemoveCurrentTarget();
    void OnTargetDestroyed(LevelObjects::BaseInteractableBehaviour* item);
    void TargetDetectorOnTriggerEnter(engine::Collider* other);
    void SetAgentEnabled(bool on);

    engine::Ref<LevelObjects::CollisionDetector> _targetDetector;
    engine::Ref<engine::GameObject> _nameUI;
    engine::Ref<engine::Image> _flagImage;
    engine::Ref<KestroUI::KesWorldLabel> _name;
    engine::Ref<engine::NavMeshAgent> _agent;
    engine::Ref<LevelObjects::BaseInteractableBehaviour> _currentTarget;
    bool _canMakeDecision = false;
    bool _isInitialized = false;
    engine::RoutineId _destinationReachedRoutine{};
    engine::Ref<CpiTemplate::KestroFakeLeaderboard::Scripts::LeaderboardDatabase> _leaderboardDatabase;
    std::string _displayedName;
    /// Kept between searches so that a search allocates nothing once warm.
    std::vector<LevelObjects::BaseInteractableBehaviour*> _candidates;
};

}  // namespace Game::Scripts::Characters
