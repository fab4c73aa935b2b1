#include "app/app_options.h"

#include <CLI/CLI.hpp>
#include <iostream>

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
    cli.add_option("--level", out.level,
                   "Run a named scene instead of the game: Stress (100 characters and 500 items)")
        ->check(CLI::IsMember({"Stress"}));
    cli.add_option("--input", out.inputFile,
                   "Play timed pointer events from FILE: one JSON object a line, "
                   "{\"frame\": 40, \"type\": \"down\"|\"drag\"|\"up\", \"x\": 270, \"y\": 700} "
                   "(window pixels from the top left)");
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
    return std::nullopt;
}

}  // namespace app
