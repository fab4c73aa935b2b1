#pragma once
// The contest inside one level: creates the competitors, starts the match and reports its result.
// The characters themselves come with their own classes; until a level's spawner can create them, the
// match has no competitors and ends only when CompleteMatch is called.
#include <vector>

#include "engine/core/event.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"

namespace Game::Scripts::Characters {
class CharacterController;
class CharacterSpawner;
}  // namespace Game::Scripts::Characters

namespace Game::Scripts::Controllers {

class MatchController : public engine::Component {
public:
    BUMPA_COMPONENT(MatchController)

    static inline engine::Event<> MatchStarted;
    /// True when every enemy was eliminated, false when the player was.
    static inline engine::Event<bool> MatchEnded;

    void Initialize(int enemiesCount);
    /// Once; later calls do nothing.
    void StartMatch();
    /// Once; later calls do nothing.
    void CompleteMatch(bool success);
    void Dispose();

    /// The player's character, or none when the level could not create one.
    Characters::CharacterController* Player() const;
    const std::vector<engine::Ref<Characters::CharacterController>>& Enemies() const { return _enemies; }
    bool IsStarted() const { return _matchStarted; }
    bool IsEnded() const { return _matchEnded; }

    void Configure(engine::Archive& a) override;

private:
    engine::Ref<Characters::CharacterSpawner> _spawner;
    engine::Ref<Characters::CharacterController> _player;
    std::vector<engine::Ref<Characters::CharacterController>> _enemies;
    int _enemiesCount = 0;
    bool _matchEnded = false;
    bool _matchStarted = false;
};

}  // namespace Game::Scripts::Controllers
