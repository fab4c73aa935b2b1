#pragma once
// The game's level: sets up its match, cameras and stick, starts the match when the drag hint is done
// and completes two seconds of real time after the match ends.
#include <string>

#include "engine/scene/archive.h"
#include "engine/scene/game_object.h"
#include "game/flow/level_behaviour.h"

namespace Game::Scripts::Characters {
class CharacterHolderController;
}
namespace Game::Scripts::Controllers {
class CameraTarget;
class MatchController;
}  // namespace Game::Scripts::Controllers

namespace Game::Scripts::Behaviours {

class BumpaLevelBehaviour : public LevelBehaviour {
public:
    BUMPA_COMPONENT(BumpaLevelBehaviour)

    static constexpr float kCompletionDelay = 2.0f;

    /// The level the in-game controller plays now, or null.
    static BumpaLevelBehaviour* Current();
    /// The match of the level played now, or null.
    static Controllers::MatchController* CurrentMatch();

    /// Where the spawned collectables go.
    engine::Ref<engine::GameObject> ItemsParent;
    /// The match on the level's own object, found by Initialize; none before.
    Controllers::MatchController* MatchController() const;
    int EnemiesCount() const { return _enemiesCount; }
    /// The name of the music track under this level (its mood); empty keeps whatever plays.
    const std::string& Music() const { return _music; }

    void Initialize(Action onInitialized) override;
    void Dispose() override;
    void Complete(bool isSuccess, float delayTime) override;
    void OnTutorialCompleted() override;

    void OnDestroy() override { UnregisterEvents(); }
    void Configure(engine::Archive& a) override;

private:
    void OnMatchEnded(bool success);
    void RegisterEvents();
    void UnregisterEvents();

    int _enemiesCount = 3;
    std::string _music;
    engine::Ref<Characters::CharacterHolderController> _characterHolder;
    engine::Ref<Controllers::CameraTarget> _cameraTarget;
    engine::Ref<Controllers::MatchController> _matchController;
};

}  // namespace Game::Scripts::Behaviours
