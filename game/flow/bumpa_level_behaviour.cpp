#include "game/flow/bumpa_level_behaviour.h"

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/tween/tween_manager.h"
#include "game/characters/character_controller.h"
#include "game/characters/character_holder_controller.h"
#include "game/characters/match_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/input/camera_controller.h"
#include "game/input/camera_target.h"
#include "game/input/input_controller.h"

namespace Game::Scripts::Behaviours {

using Controllers::CameraController;
using Controllers::CameraType;
using Controllers::InputController;

namespace {
// Ten times the benchmarks' stress match.
constexpr int kMaxEnemies = 1000;

// The level last asked about and what it is as one of ours: the HUD and the hints ask every frame, and
// while the reference lives it is the same object, so the answer stands.
struct CurrentLevelSeen {
    engine::Ref<LevelBehaviour> level;
    BumpaLevelBehaviour* bumpa = nullptr;
};
CurrentLevelSeen g_currentSeen;
const bool kCurrentSeenReset = engine::ProcessState::Register(+[] { g_currentSeen = {}; });
}  // namespace

void BumpaLevelBehaviour::Configure(engine::Archive& a) {
    LevelBehaviour::Configure(a);
    a.Field("_enemiesCount", _enemiesCount, 0, kMaxEnemies)
        .Field("_music", _music)
        .Field("ItemsParent", ItemsParent)
        .Field("_characterHolder", _characterHolder)
        .Field("_cameraTarget", _cameraTarget);
}

BumpaLevelBehaviour* BumpaLevelBehaviour::Current() {
    auto* game = Controllers::InGameController::Instance();
    LevelBehaviour* level = game ? game->CurrentLevel() : nullptr;
    if (!level) return nullptr;
    if (g_currentSeen.level.Get() != level)
        g_currentSeen = {level, dynamic_cast<BumpaLevelBehaviour*>(level)};
    return g_currentSeen.bumpa;
}

Controllers::MatchController* BumpaLevelBehaviour::CurrentMatch() {
    BumpaLevelBehaviour* level = Current();
    return level ? level->MatchController() : nullptr;
}

Controllers::MatchController* BumpaLevelBehaviour::MatchController() const {
    return _matchController.Get();
}

void BumpaLevelBehaviour::Initialize(Action onInitialized) {
    LevelBehaviour::Initialize(std::move(onInitialized));
    _matchController = GetComponent<Controllers::MatchController>();
    if (!_matchController) {
        engine::Log::Error("The level '" + Name() + "' has no MatchController on its root object");
        return;
    }
    _matchController->Initialize(_enemiesCount);
    if (auto* holder = _characterHolder.Get()) holder->GetEnemyAppearanceSet();
    if (auto* target = _cameraTarget.Get())
        if (auto* player = _matchController->Player()) target->SetSource(&player->transform());
    // A level opens on its own start shot, never on a blend out of the last level's close-up.
    if (engine::CameraBrain* brain = CameraController::MainCameraBrain()) brain->Cut();
    CameraController::ChangeCamera(CameraType::StartCamera);
    if (InputController* input = InputController::Instance()) input->ToggleJoyStick(false);
    RegisterEvents();
}

void BumpaLevelBehaviour::OnTutorialCompleted() {
    // The stick was hidden behind the drag hint; from the first real drag on it shows where it steers.
    if (InputController* input = InputController::Instance()) input->ToggleJoyStick(true);
    // The match is on: the follow shot trails the player through the level's camera target.
    if (auto* target = _cameraTarget.Get())
        CameraController::ChangeCamera(CameraType::FollowCamera, &target->transform());
    if (auto* match = _matchController.Get()) match->StartMatch();
}

void BumpaLevelBehaviour::OnMatchEnded(bool success) {
    Complete(success, kCompletionDelay);
}

void BumpaLevelBehaviour::Complete(bool isSuccess, float delayTime) {
    if (auto* target = _cameraTarget.Get())
        CameraController::ChangeCamera(CameraType::FinishCamera, &target->transform());
    else
        CameraController::ChangeCamera(CameraType::FinishCamera);
    LevelBehaviour::Complete(isSuccess, delayTime);
}

void BumpaLevelBehaviour::Dispose() {
    if (auto* match = _matchController.Get()) match->Dispose();
    UnregisterEvents();
    engine::TweenManager::Current().KillAll(false);
}

void BumpaLevelBehaviour::RegisterEvents() {
    Controllers::MatchController::MatchEnded.Add(this, &BumpaLevelBehaviour::OnMatchEnded);
}

void BumpaLevelBehaviour::UnregisterEvents() {
    Controllers::MatchController::MatchEnded.Remove(this, &BumpaLevelBehaviour::OnMatchEnded);
}

}  // namespace Game::Scripts::Behaviours
