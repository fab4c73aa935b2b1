/*
 * Drives the loop through events rather than a running loop. OnAwake prepares the stats and waits
 * on the boot gate; InitializeGame then sets the static flag and makes the first call to
 * LoadMiniGame. Each load subscribes to the two static events of InGameController, and each
 * handler takes itself off again when it fires. OnGameEnded clears the old level away and calls
 * LoadMiniGame once more, which starts the next round.
 */
#include "game/flow/game_controller.h"

#include <cstdint>
#include <limits>
#include <memory>

#include "engine/core/process_state.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "framework/gm/kes_gm_player_progress.h"
#include "framework/navigation/nav.h"
#include "framework/utils/readiness_gate.h"
#include "game/data/player_data.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/in_game_controller.h"
#include "game/ui/game_content_types.h"
#include "plugins/stats/player_stats.h"

namespace Game::Scripts::Controllers {

using Behaviours::CrossfadeBehaviour;
using KestroNavigation::Nav;
using Models::PlayerData;

namespace {
// Nobody hears the flag fall: the listeners of the last run go first.
void ResetGameControllerState() {
    GameController::InsufficientFundOccured.Clear();
    GameController::Initialized.Clear();
    GameController::SetIsInitialized(false);
}
const bool kRegistered = engine::ProcessState::Register(&ResetGameControllerState);
}  // namespace
using Plugins::OrvStats::PlayerStats;

void GameController::SetIsInitialized(bool value) {
    if (_isInitialized == value) return;
    // Stored before the event goes out, so a listener that asks IsInitialized already gets the new
    // value.
    _isInitialized = value;
    Initialized.Raise(value);
}

void GameController::DoAfterInitialized(Action action) {
    KestroUtils::DoAfterReady(
        Initialized, [] { return IsInitialized(); }, std::move(action));
}

void GameController::InsufficientFunds() {
    if (InsufficientFundOccured.HasHandlers()) InsufficientFundOccured.Raise();
}

void GameController::OnAwake() {
    PlayerStats::Initialize(PlayerData::Stats());
    // Multi-touch: the engine's input has one pointer, so there is nothing to switch off.
    if (auto* panels = Nav::Panel()) panels->Open(GameContentTypes::LoadingPanel);
    // The gate may open after this object is gone, so the callback holds a Ref and does nothing
    // once that gives null.
    engine::Ref<GameController> self(this);
    KestroGM::KesGmControllerBase::DoAfterInitialized([self] {
        if (GameController* game = self.Get()) game->InitializeGame();
    });
}

void GameController::InitializeGame() {
    // The flag goes first: listeners of Initialized run before the first level starts to load.
    SetIsInitialized(true);
    LoadMiniGame();
}

void GameController::LoadMiniGame() {
    CrossfadeBehaviour* fade = CrossfadeBehaviour::Instance();
    // Without an overlay this Ref is empty and `uncover` does nothing, so the same two lambdas
    // serve both branches below.
    engine::Ref<CrossfadeBehaviour> fadeRef(fade);
    auto uncover = [fadeRef] {
        if (CrossfadeBehaviour* f = fadeRef.Get()) f->EndTransition(nullptr);
    };
    // A successful Initialize runs `uncover` itself once the level is set up; a failed one never
    // runs its callback, so it is called here instead.
    auto loadLevel = [uncover] {
        InGameController* inGame = InGameController::Instance();
        // Without a level the loading panel stays; the screen is uncovered so that it shows.
        if (!inGame || !inGame->Initialize(uncover)) uncover();
    };
    // Subscribed before the transition starts, so that a level set up at once is seen as well.
    InGameController::GameStarted.Add(this, &GameController::OnGameStarted);
    InGameController::GameEnded.Add(this, &GameController::OnGameEnded);
    if (fade)
        fade->BeginTransition(loadLevel);
    else
        loadLevel();
}

void GameController::OnGameStarted() {
    // LoadMiniGame adds this handler again for every level, so it serves one start and goes.
    InGameController::GameStarted.Remove(this, &GameController::OnGameStarted);
    // No boot controller (a scene without GM) means no progress to track.
    if (auto* progress = KestroGM::KesGm::PlayerProgress()) progress->StartProgress();
}

void GameController::OnGameEnded(bool success) {
    InGameController::GameEnded.Remove(this, &GameController::OnGameEnded);
    PlayerData& data = PlayerData::Instance();
    if (!data.FirstLevelCompleted()) {
        KestroAnalytics::KesAnalyticsController::ReportFirstLevelCompleted();
        data.SetFirstLevelCompleted(true);
    }
    // Progress is closed before the player level moves on.
    if (auto* progress = KestroGM::KesGm::PlayerProgress()) progress->StopProgress(success ? 1 : 0);
    // A win on level 3 stores 4, while a loss keeps 3 and so plays the same level again. The limit
    // check keeps the addition from overflowing.
    if (success && data.PlayerLevel() < std::numeric_limits<int32_t>::max())
        data.SetPlayerLevel(data.PlayerLevel() + 1);
    if (InGameController* inGame = InGameController::Instance()) inGame->Dispose();
    if (auto* panels = Nav::Panel()) panels->Close();
    LoadMiniGame();
}

void GameController::OnApplicationPause(bool paused) {
    // Saves on the way into a pause, not on resume, since a mobile system may end a paused
    // application without a quit call.
    if (paused && PlayerStats::IsInitialized()) PlayerStats::SaveDirtyStats();
}

void GameController::OnApplicationQuit() {
    if (PlayerStats::IsInitialized()) PlayerStats::SaveDirtyStats();
}

void GameController::OnDestroy() {
    // The events are static and outlive this object, which may be destroyed while a level is still
    // waiting to start or end.
    InGameController::GameStarted.Remove(this, &GameController::OnGameStarted);
    InGameController::GameEnded.Remove(this, &GameController::OnGameEnded);
}

}  // namespace Game::Scripts::Controllers
