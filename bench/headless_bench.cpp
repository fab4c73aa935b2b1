// The headless game as `bumpa --headless --fast --autoplay --level Meadow` runs it: the real headless
// loop, the game scene as the executable starts it and the bot playing match after match of the first
// level, offline. One iteration is 60,000 frames (1,000 s of play) from the boot; "x_real_time" is how many
// times faster than real time the loop runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "app/app_options.h"
#include "app/game_scene.h"
#include "app/headless_loop.h"
#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/random.h"
#include "engine/core/temp_dir.h"
#include "engine/prefs/preferences.h"
#include "framework/gm/internet_connection_controller.h"
#include "framework/gm/kes_gm_server_settings.h"
#include "game/bot/autoplay_bot.h"
#include "game/flow/in_game_controller.h"
#include "game/game_components.h"

namespace {

constexpr int kFrames = 60000;

void BM_HeadlessFrame(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    app::AppOptions options;
    options.headless = options.fast = true;
    options.frames = kFrames;
    double played = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::ProcessState::Reset();
        std::filesystem::path dir = engine::MakeTempDir("bumpa-bench-headless");
        engine::Preferences::UseDataDirectory(dir);
        engine::Random::Seed(1);
        KestroUtils::InternetConnectionController::ForceOffline();
        KestroGM::KesGmServerSettings::Use(std::nullopt);
        Game::Scripts::RegisterGameComponents();
        Game::Scripts::Controllers::InGameController::SetLevelOverride("Meadow");
        Game::Scripts::Input::AutoplayBot bot(1);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        app::RunHeadless(options, app::StartGameScene, [&bot](int frame) { bot.Tick(frame); });
        played += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        engine::Preferences::Close();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    engine::ProcessState::Reset();
    engine::Log::SetConsoleEnabled(true);
    state.counters["frames"] = kFrames;
    state.counters["x_real_time"] =
        benchmark::Counter(double(kFrames) / 60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
