/*
 * Picks a level, puts a copy of it in the scene and follows it to its end. Initialize loads and
 * checks the resource, then hands the copy a callback that opens the in-game panel, subscribes to
 * the level's completion and raises GameStarted. Completion leads through EndGame to a routine
 * that shows the game-over panel, and that panel's callback raises GameEnded. The level stays in
 * the scene until a caller runs Dispose, which has to come before the next Initialize because only
 * one level is remembered.
 */
#include "game/flow/in_game_controller.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/random.h"
#include "engine/resources/resources.h"
#include "framework/navigation/nav.h"
#include "framework/routines/coroutine_controller.h"
#include "game/characters/character_controller.h"
#include "game/characters/character_spawner.h"
#include "game/data/player_data.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/flow/level_behaviour.h"
#include "game/input/tutorial_controller.h"
#include "game/ui/game_content_types.h"
#include "game/ui/game_over_panel.h"

namespace Game::Scripts::Controllers {

using Behaviours::LevelBehaviour;
using KestroNavigation::Nav;

namespace {
const bool g_resetRegistered = engine::ProcessState::Register(&InGameController::ResetState);
// The events are static, so handlers left from one run would still be called in the next unless
// they are cleared.
const bool kEventsRegistered = engine::ProcessState::Register(+[] {
    InGameController::GameStarted.Clear();
    InGameController::GameEnded.Clear();
});
}  // namespace

bool InGameController::SetLevelOverride(std::string name) {
    if (!name.empty() && !IsPlainLevelName(name)) return false;
    s_levelOverride = std::move(name);
    return true;
}

LevelBehaviour* InGameController::CurrentLevel() const {
    return _currentLevel.Get();
}

// `count` must not be zero. GetLevelToLoad ensures this by refusing an empty list when there is no
// override.
int InGameController::LevelIndex(int playerLevel, int count) {
    // Wide enough for a stored level at the bottom of its range, which loading does not clamp.
    int64_t index = (int64_t{playerLevel} - 1) % count;
    // With 5 names, level 7 gives 6 % 5 = 1, the second name. Level 0 gives -1, as the remainder
    // keeps the sign in C++, and adding 5 turns it into 4, the last name.
    return static_cast<int>(index < 0 ? index + count : index);
}

LevelBehaviour* InGameController::GetLevelToLoad(int playerLevel) {
    if (_levelList.empty() && s_levelOverride.empty()) {
        engine::Log::Error("InGameController: the level list is empty; there is no level to load");
        return nullptr;
    }
    const std::string& name = !s_levelOverride.empty()
                                  ? s_levelOverride
                                  : _levelList[LevelIndex(playerLevel, static_cast<int>(_levelList.size()))];
    std::string path = kLevelPathPrefix + name;
    LevelBehaviour* level = engine::Resources::Load<LevelBehaviour>(path);
    if (!level) {
        engine::Log::Error("InGameController: the level '" + name + "' of player level " +
                           std::to_string(playerLevel) + " has no usable resource at '" + path + "'");
        return nullptr;
    }
    // Only eliminations end a match, so a level without enemies could never end.
    if (dynamic_cast<Behaviours::BumpaLevelBehaviour*>(level)) {
        // Checked on the loaded resource, before Initialize makes a copy, so a refused level
        // leaves nothing in the scene.
        auto* spawner = level->GetComponent<Characters::CharacterSpawner>();
        if (!spawner || spawner->SpawnPointCount() == 0) {
            engine::Log::Error("InGameController: " + path +
                               ".json has no enemy spawn point; the level is refused");
            return nullptr;
        }
    }
    return level;
}

bool InGameController::Initialize(Action callback) {
    LevelBehaviour* level = GetLevelToLoad(Models::PlayerData::Instance().PlayerLevel());
    if (!level) return false;
    engine::GameObject* copy = engine::Instantiate(level->gameObject());
    // Remembered before the level is initialized: LevelBehaviour runs its callback synchronously,
    // so GameStarted listeners may ask for CurrentLevel before this method returns.
    _currentLevel = copy->GetComponent<LevelBehaviour>();
    engine::Ref<InGameController> self(this);
    // The order matters to the caller: the panel is changed and GameStarted raised before
    // `callback` runs, which GameController uses to uncover the screen. The Ref guards against a
    // controller destroyed before the level reports back.
    _currentLevel->Initialize([self, callback = std::move(callback)] {
        if (auto* panels = Nav::Panel()) panels->ChangePanel(GameContentTypes::InGamePanel);
        if (InGameController* controller = self.Get()) controller->StartGame();
        if (callback) callback();
    });
    return true;
}

void InGameController::Dispose() {
    LevelBehaviour* level = _currentLevel.Get();
    // A second call, or one with no level loaded, ends here.
    if (!level) return;
    level->Dispose();
    engine::Destroy(&level->gameObject());
    _currentLevel.Reset();
}

void InGameController::StartGame() {
    // Subscribes first, so a level that completes while GameStarted is being raised is still
    // heard.
    RegisterEvents();
    GameStarted.Raise();
}

void InGameController::OnLevelCompleted(bool isSuccess) {
    EndGame(isSuccess);
    if (TutorialController* tutorial = TutorialController::Instance()) tutorial->StopActiveTutorial();
}

void InGameController::EndGame(bool success) {
    // Unsubscribes at once, not after the routine's wait, so a second Completed in that second
    // cannot start another game-over panel.
    UnRegisterEvents();
    KestroCoroutine::EnumeratorExtensions::StartCoroutine(EndGameRoutine(success), false, {});
}

engine::Routine InGameController::EndGameRoutine(bool success) {
    co_yield engine::WaitForSeconds{1.0f};
    engine::Log::Info("GameoverPanel");
    int earnedCoin = engine::Random::Range(100, 200);
    // The callback captures only `success` and raises a static event, so it does not need this
    // controller to be alive when the panel runs it.
    auto params = std::make_shared<UI::GameOverPanelParams>(success, earnedCoin,
                                                            [success] { GameEnded.Raise(success); });
    if (auto* panels = Nav::Panel()) panels->ChangePanel(params);
}

void InGameController::RegisterEvents() {
    LevelBehaviour::Completed.Add(this, &InGameController::OnLevelCompleted);
}

void InGameController::UnRegisterEvents() {
    // OnDestroy comes here too, which covers a controller destroyed in the middle of a level.
    LevelBehaviour::Completed.Remove(this, &InGameController::OnLevelCompleted);
}

}  // namespace Game::Scripts::Controllers
