#pragma once
// The life of one loaded level: creates it from the resources for the player's level, starts it, and
// turns its completion into the game-over panel and the end of the game.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/routines/routine.h"
#include "framework/utils/singleton_behaviour.h"

namespace Game::Scripts::Behaviours {
class LevelBehaviour;
}

namespace Game::Scripts::Controllers {

class InGameController : public KestroUtils::SingletonBehaviour<InGameController> {
public:
    BUMPA_COMPONENT(InGameController)
    using Action = std::function<void()>;

    static constexpr const char* kLevelPathPrefix = "Levels/Level_";

    /// Raised when a loaded level has been set up.
    static inline engine::Event<> GameStarted;
    /// Raised when the player leaves the game-over panel; carries success.
    static inline engine::Event<bool> GameEnded;

    const std::vector<std::string>& Levels() const { return _levelList; }

    /// A level name ("Stress" for Levels/Level_Stress.json) that every match plays instead of the list's
    /// level; empty: the list. False, and nothing changed, for a name that is not a plain file-name part.
    static bool SetLevelOverride(std::string name);
    static const std::string& LevelOverride() { return s_levelOverride; }
    /// Letters, digits, '_' and '-' only, so that a name can never reach outside the levels folder.
    static bool IsPlainLevelName(std::string_view name);
    /// The names of the level files in the assets folder (Levels/Level_NAME.json), sorted.
    static std::vector<std::string> AvailableLevels();
    static std::vector<std::string> AvailableLevels(const std::filesystem::path& assets);
    static void ResetState() { s_levelOverride.clear(); }
    /// The level now in the scene, or none.
    Behaviours::LevelBehaviour* CurrentLevel() const;

    /// Creates and sets up the level of the current player level; `callback` runs once it is set up.
    /// False (logged, nothing created, `callback` not run) when there is no level to load.
    bool Initialize(Action callback);
    /// Disposes the current level and destroys its object.
    void Dispose();

    /// (playerLevel − 1) mod count: player level 1 plays the first name, and the list repeats.
    static int LevelIndex(int playerLevel, int count);

    void OnAwake() override {}
    void OnDestroy() override { UnRegisterEvents(); }
    void Configure(engine::Archive& a) override {
        SingletonBehaviour::Configure(a);
        a.Field("_levelList", _levelList);
    }

private:
    Behaviours::LevelBehaviour* GetLevelToLoad(int playerLevel);
    void StartGame();
    void EndGame(bool success);
    engine::Routine EndGameRoutine(bool success);
    void OnLevelCompleted(bool isSuccess);
    void RegisterEvents();
    void UnRegisterEvents();

    static inline std::string s_levelOverride;

    std::vector<std::string> _levelList;
    engine::Ref<Behaviours::LevelBehaviour> _currentLevel;
};

}  // namespace Game::Scripts::Controllers
