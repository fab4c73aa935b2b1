#include "app/app_options.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "app/stress_scene.h"

namespace app {

std::optional<int> ParseAppOptions(int argc, char** argv, AppOptions& out) {
    CLI::App cli{"Bumpa"};
    int frames = -1;
    uint64_t seed = 0;
    cli.add_flag("--headless", out.headless, "Run without a window");
    auto* framesOpt =
        cli.add_option("--frames", frames, "Frames to run, then exit")->check(CLI::NonNegativeNumber);
    cli.add_flag("--fast", out.fast, "Headless: step frames as fast as possible");
    cli.add_option("--data-dir", out.dataDir,
                   "Folder for the preference store and everything the game writes");
    auto* seedOpt = cli.add_option("--seed", seed, "Seed of the random generator");
    cli.add_flag("--debug-log", out.debugLog, "Print the framework's log lines");
    bumpa::window::AddWindowOptions(cli, out.window);
    cli.add_option("--gm-config", out.gmConfig,
                   "GM settings file (JSON: url, gameId, secretKey, caFile); default DATA_DIR/gm.json");
    cli.add_flag("--offline", out.offline, "Act as if the device had no network");
    auto* levelOpt = cli.add_option("--level", out.level,
                                    "Run a named scene instead of the game: Stress (100 characters and 500 "
                                    "items); with --viewer, the upgrade level to show (0-4)");
    cli.add_option("--input", out.inputFile,
                   "Play timed pointer events from FILE: one JSON object a line, "
                   "{\"frame\": 40, \"type\": \"down\"|\"drag\"|\"up\", \"x\": 270, \"y\": 700} "
                   "(window pixels from the top left)");
    std::string viewer, pose;
    auto* viewerOpt =
        cli.add_option("--viewer", viewer, "Show one body (Gigi or Ken) on a turntable instead of the game")
            ->check(CLI::IsMember({"Gigi", "Ken"}));
    auto* poseOpt =
        cli.add_option("--pose", pose, "With --viewer: the animator state to show (Idle, Run, Flight, ...)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "bumpa: " << e.what() << "\n"
                  << "Run with --help to see the options.\n";
        return 2;
    }
    if (*framesOpt) {
        out.frames = frames;
        out.window.frames = frames;
    }
    if (!out.window.screenshotPath.empty() && !out.frames) {
        std::cerr << "bumpa: --screenshot needs --frames N\n";
        return 2;
    }
    if (*seedOpt) out.seed = seed;
    if (*viewerOpt) {
        int level = 0;
        if (*levelOpt) {
            size_t used = 0;
            try {
                level = std::stoi(out.level, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used == 0 || used != out.level.size() || level < 0 || level > 4) {
                std::cerr << "bumpa: --level with --viewer is an upgrade level from 0 to 4\n";
                return 2;
            }
            out.level.clear();  // an upgrade level, not a scene to run
        }
        out.viewer = bumpa::window::ViewerOptions{viewer, pose, level};
    } else if (*poseOpt) {
        std::cerr << "bumpa: --pose goes with --viewer\n";
        return 2;
    } else if (*levelOpt && out.level != kStressLevelName) {
        std::cerr << "bumpa: --level: unknown scene '" << out.level << "' (Stress)\n";
        return 2;
    }
    return std::nullopt;
}

}  // namespace app
