/*
 * Plays a level by stepping the engine in fixed frames while a simulated finger circles on the
 * stick. The constructor prepares clean process state and empty preferences, then starts the
 * runtime, loads the scene and plays up to the wanted moment. The finger's place depends only on
 * frame_, which Frame advances, so the input is the same in each run. The destructor takes things
 * down in the opposite order.
 */
#include "match_world.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/random.h"
#include "engine/math/vector.h"
#include "engine/prefs/preferences.h"
#include "engine/resources/resources.h"
#include "engine/ui/event_system.h"
#include "game/characters/match_controller.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/flow/in_game_controller.h"
#include "game/game_components.h"

namespace bench {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// 60 pixels from the stick's centre low on the 540x960 screen, turning once every four seconds.
engine::Vector2 Finger(int frame) {
    // 1.57 radians a second is about a quarter turn: frame 0 is at (330, 300), frame 60 near (270,
    // 360).
    float a = static_cast<float>(frame) * kFrame * 1.57f;
    return {270 + 60 * std::cos(a), 300 + 60 * std::sin(a)};
}

}  // namespace

using Game::Scripts::Controllers::InGameController;

MatchWorld::MatchWorld(const std::string& levelName, float matchSeconds) {
    engine::Log::SetConsoleEnabled(false);
    engine::ProcessState::Reset();
    engine::Random::Seed(7);
    // Whatever an earlier run left in this directory is deleted first, so no saved progress or
    // setting carries over.
    dir_ = std::filesystem::temp_directory_path() / ("bumpa-bench-" + levelName);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    engine::Preferences::Open(dir_ / engine::Preferences::kFileName);
    runtime_ = std::make_unique<engine::Runtime>();
    Game::Scripts::RegisterGameComponents();
    InGameController::SetLevelOverride(levelName);
    // A failed load throws nothing: the world stays without its scene, and callers find out by
    // asking MatchRunning.
    if (!engine::Resources::LoadSceneFile("Scenes/Game")) return;
    StepSeconds(2.0f);  // boot, the level behind the fade, the drag hint
    // The finger goes down and drags: the match starts on the first real drag.
    if (engine::EventSystem* events = engine::EventSystem::current()) events->PointerDown(0, Finger(frame_));
    StepSeconds(matchSeconds);
}

MatchWorld::~MatchWorld() {
    if (engine::EventSystem* events = engine::EventSystem::current()) events->PointerUp(0, Finger(frame_));
    // The runtime goes while the preferences are still open and their directory exists, as the
    // game may use them while it ends.
    runtime_.reset();
    engine::Preferences::Close();
    engine::ProcessState::Reset();
    std::filesystem::remove_all(dir_);
    engine::Log::SetConsoleEnabled(true);
}

void MatchWorld::Frame() {
    // The move is sent before the step, so this step sees it. frame_ rises afterwards, so the
    // first move after the press repeats its position and the drag shows one frame later.
    if (engine::EventSystem* events = engine::EventSystem::current()) events->PointerMove(0, Finger(frame_));
    runtime_->Step(kFrame);
    ++frame_;
}

void MatchWorld::StepSeconds(float seconds) {
    // The cast drops a part frame: 0.04 s is 2.4 frames and runs 2.
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) Frame();
}

Game::Scripts::Behaviours::BumpaLevelBehaviour* MatchWorld::Level() const {
    InGameController* game = InGameController::Instance();
    return game ? dynamic_cast<Game::Scripts::Behaviours::BumpaLevelBehaviour*>(game->CurrentLevel())
                : nullptr;
}

bool MatchWorld::MatchRunning() const {
    auto* level = Level();
    auto* match = level ? level->MatchController() : nullptr;
    return match && match->IsStarted() && !match->IsEnded();
}

}  // namespace bench
