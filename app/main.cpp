/*
 * Takes the program from command line to exit code: options are parsed and checked, process-wide
 * settings applied, and then the headless loop or the window runs the scene. Report, script and
 * bot are driven from a per-frame callback given to either loop, while the replay session wraps
 * the scene builder and supplies the frame hooks. A preparation stage that returns a code ends the
 * program at once.
 */
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/app_options.h"
#include "app/crash_probe.h"
#include "app/game_scene.h"
#include "app/gm_settings_loader.h"
#include "app/headless_loop.h"
#include "app/match_quota.h"
#include "app/play_report.h"
#include "app/pointer_script.h"
#include "app/replay_session.h"
#include "app/stop_signals.h"
#include "app/window/model_viewer.h"
#include "app/window/window_app.h"
#include "engine/core/random.h"
#include "engine/platform/application.h"
#include "engine/prefs/preferences.h"
#include "framework/utils/kes_log.h"
#include "game/bot/autoplay_bot.h"
#include "game/flow/in_game_controller.h"
#include "game/game_components.h"

namespace {

bool HasDisplay() {
    // A variable that is set but empty counts as no display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

// The scene builder receives only the runtime, so these two carry its options; main fills them
// before the run starts.
app::CrashProbeOptions gCrashProbe;
std::string gBakeNavMeshes;

void BuildGameScene(engine::Runtime& runtime) {
    app::InstallCrashProbe(runtime, gCrashProbe);
    if (gBakeNavMeshes.empty())
        app::StartGameScene(runtime);
    else
        app::StartGameSceneBakingTo(runtime, gBakeNavMeshes);
}

}  // namespace

int main(int argc, char** argv) {
    app::AppOptions options;
    if (auto code = app::ParseAppOptions(argc, argv, options)) return *code;
    if (auto code = app::ChooseHeadless(options, HasDisplay())) return *code;
    app::ReplaySession session;
    if (auto code = session.Prepare(options)) return *code;

    // Has to come before ApplyGmSettings, which looks for the default settings file in the data
    // directory.
    if (!options.dataDir.empty()) engine::Preferences::UseDataDirectory(options.dataDir);
    if (options.seed) engine::Random::Seed(*options.seed);
    // Without --seed the probe uses 1, as the bot does below, while the game's own generator is
    // not seeded here.
    gCrashProbe = {options.reportSaves, options.statChurn, options.seed.value_or(1)};
    gBakeNavMeshes = options.bakeNavMeshes;
    KestroLog::KesLog::IsDebugModeOn = options.debugLog;
    app::ApplyGmSettings(options);
    if (auto code = session.Start(options)) return *code;
    Game::Scripts::RegisterGameComponents();

    Game::Scripts::Controllers::InGameController::SetLevelOverride(options.level);

    // The viewer replaces the builder as a whole, so neither the crash probe nor the game scene is
    // set up with it.
    std::function<void(engine::Runtime&)> build = BuildGameScene;
    if (options.viewer)
        build = [v = *options.viewer](engine::Runtime& rt) { bumpa::window::BuildModelViewer(rt, v); };
    app::PointerScript input;
    if (!options.inputFile.empty()) {
        std::string error;
        if (!input.Load(options.inputFile, error)) {
            std::cerr << "bumpa: " << error << "\n";
            return 2;
        }
    }
    app::PointerScript* script = options.inputFile.empty() ? nullptr : &input;
    build = session.Wrap(std::move(build));
    std::optional<app::MatchQuota> quota;
    if (options.matches) quota.emplace(*options.matches);
    std::optional<Game::Scripts::Input::AutoplayBot> bot;
    if (options.autoplay)
        bot.emplace(options.seed.value_or(1), Game::Scripts::Input::ParseBotMode(options.botMode)
                                                  .value_or(Game::Scripts::Input::BotMode::Hungry));
    std::optional<app::PlayReport> report;
    if (options.summary) report.emplace(std::cout);
    auto poll = [&report] {
        if (report) report->Poll();
    };
    int code = 0;
    if (options.headless) {
        app::CatchStopSignals();
        app::HeadlessFeed feed = [&](int frame) {
            poll();
            if (script) script->Feed(frame, app::PointerScript::HeadlessToScreen);
            if (bot) bot->Tick(frame);
        };
        // The finish hook can set the exit code. Only a 0 is replaced below: Ctrl-C is signal 2
        // and gives 128 + 2 = 130.
        code = app::RunHeadless(options, build, feed, session.Hooks());
        // A run stopped by a signal saved as any other, but says that it did not end by itself.
        if (code == 0 && app::StopSignal() != 0) code = 128 + app::StopSignal();
    } else {
        // The same steps as in the headless feed, except that the window itself converts the
        // script's positions.
        bumpa::window::FrameFeed feed = [&](int frame, bumpa::window::WindowApp& window) {
            poll();
            if (script)
                script->Feed(frame, [&window](float x, float y) { return window.WindowToScreen(x, y); });
            if (bot) bot->Tick(frame);
        };
        code = bumpa::window::RunWindowed(options.window, build, feed, session.Hooks());
    }
    // Both loops have returned by now, so the summary is also printed after a headless run that a
    // stop signal ended.
    if (report) report->Finish();
    return code;
}
