#pragma once
// The contest inside one level: creates the competitors, starts the match, watches eliminations and
// reports the result. The match is won when every enemy is eliminated and lost when the player is;
// whichever comes first decides, once.
#include <optional>
#include <vector>

#include "engine/core/event.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"

namespace Game::Scripts::Bodies {
class BodyBehaviour;
}
namespace Game::Scripts::Characters {
class CharacterController;
class CharacterSpawner;
class IJumpTarget;
}  // namespace Game::Scripts::Characters

namespace Game::Scripts::Controllers {

class MatchController : public engine::Component {
public:
    BUMPA_COMPONENT(MatchController)

    static inline engine::Event<> MatchStarted;
    /// True when every enemy was eliminated, false when the player was.
    static inline engine::Event<bool> MatchEnded;

    /// Creates the player and up to `enemiesCount` enemies (one per enemy spawn point), initializes
    /// them (the player first, so it hears the match events first) and watches their eliminations.
    void Initialize(int enemiesCount);
    /// Once; later calls do nothing.
    void StartMatch();
    /// Once; later calls do nothing.
    void CompleteMatch(bool success);
    void Dispose();

    /// The player's character, or none when the level could not create one.
    Characters::CharacterController* Player() const;
    /// The enemies in spawn-point order.
    const std::vector<engine::Ref<Characters::CharacterController>>& Enemies() const { return _enemyRefs; }
    /// A new list of the enemies not yet eliminated, in the order of Enemies.
    std::vector<Characters::CharacterController*> ActiveEnemies() const;
    bool IsStarted() const { return _matchStarted; }
    bool IsEnded() const { return _matchEnded; }
    /// Game seconds from the start to the end of the match (up to now while it runs; 0 before it starts).
    double MatchTime() const;
    /// Enemies eliminated so far in this match.
    int EliminatedEnemies() const;
    /// The highest upgrade level the player reached while the match ran (she may have lost it since).
    int PeakUpgradeLevel() const { return _peakUpgradeLevel; }
    /// Match seconds at which an enemy first landed on the player; none while none has.
    std::optional<double> FirstContactTime() const { return _firstContactTime; }

    void Configure(engine::Archive& a) override;
    void OnDestroy() override { UnregisterEvents(); }

private:
    void PrepareCompetitors();
    void RegisterEvents();
    void UnregisterEvents();
    void OnPlayerEliminated(Characters::CharacterController* character);
    void OnEnemyEliminated(Characters::CharacterController* character);
    void OnPlayerUpgradeLevelChanged(int level);
    void OnJumpedOn(Characters::CharacterController* target, Characters::IJumpTarget* jumper);
    void LogResult(bool success) const;

    engine::Ref<Characters::CharacterSpawner> _spawner;
    engine::Ref<Characters::CharacterController> _player;
    /// The body whose level changes are heard, kept to stop hearing them.
    engine::Ref<Bodies::BodyBehaviour> _playerBody;
    std::vector<engine::Ref<Characters::CharacterController>> _enemyRefs;
    int _enemiesCount = 0;
    bool _matchEnded = false;
    bool _matchStarted = false;
    bool _registered = false;
    double _startTime = 0;
    double _endTime = 0;
    int _peakUpgradeLevel = 0;
    std::optional<double> _firstContactTime;
};

}  // namespace Game::Scripts::Controllers
