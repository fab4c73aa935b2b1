/*
 * Turns the command line into an AppOptions, or into an exit code when the program should stop.
 * ParseAppOptions registers the options with CLI11, which writes most values straight into `out`;
 * numbers with a range go through WholeNumber into locals and are copied over after the parse, if
 * their option was given. Rules that span several options are checked by hand after the parse, so
 * `out` may be partly filled when a code comes back. UnknownLevel and ChooseHeadless add the
 * checks that depend on the level files and on the display.
 */
#include "app/app_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "engine/resources/resources.h"
#include "game/bot/autoplay_bot.h"
#include "game/flow/in_game_controller.h"

namespace app {

namespace {

// A whole number from `min` to `max` or a one-line error; CLI11's own range checks print ranges of
// floating-point limits and let a negative or oversized unsigned value through.
template <class T>
std::function<void(const std::string&)> WholeNumber(const char* name, T min, T max, T& out) {
    // The name pointer and the bounds are copied, but `out` is held by reference, so the variable
    // has to exist until CLI11 has run the callback during the parse.
    return [=, &out](const std::string& text) {
        T value{};
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character that does not fit and still reports success, so
        // "12x" is caught by `end` falling short of the text's end. A value too large for T gives
        // an error code, and for an unsigned T so does "-1", as a minus sign is read only for
        // signed types.
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min ||
            value > max)
            throw CLI::ValidationError(name, "expected a whole number from " + std::to_string(min) + " to " +
                                                 std::to_string(max) + ", not '" + text + "'");
        // Reached only with a value in range: a refused text leaves `out` as it was.
        out = value;
    };
}

// The help's groups, in the order they are listed, each with one command line a reader can copy.
constexpr const char* kPlaying = "Playing";
constexpr const char* kPictures = "Screens and pictures";
constexpr const char* kTools = "Testing and tools";
constexpr const char* kGm = "GM";

class GroupFormatter : public CLI::Formatter {
public:
    // CLI11 puts two blank lines between groups: the heading's own and one after each group. The usage
    // line takes the first group's, so one blank line parts them all.
    std::string make_usage(const CLI::App* app, std::string name) const override {
        return CLI::Formatter::make_usage(app, std::move(name)) + "\n";
    }
    std::string make_group(std::string group, bool is_positional,
                           std::vector<const CLI::Option*> opts) const override {
        // `group` is passed as a copy because the heading is rebuilt from it below; `opts` is not
        // needed again.
        std::string out = CLI::Formatter::make_group(group, is_positional, std::move(opts));
        if (out.starts_with('\n')) out.erase(0, 1);
        std::string heading = group + ":\n";
        // The insertion point is the heading's length, so the text must really start with that
        // heading: "GM:\n" is 4 characters long, and the example lands at index 4, ahead of the
        // first option. If the layout differs, the group is printed without its example.
        if (const char* example = Example(group); example && out.starts_with(heading))
            out.insert(heading.size(), std::string("  for example: ") + example + "\n");
        return out;
    }

private:
    // Matches on the group's heading text; a group without an entry gives null, and make_group
    // then adds nothing.
    static const char* Example(const std::string& group) {
        if (group == kPlaying) return "bumpa --autoplay --headless --matches 3 --summary";
        if (group == kPictures) return "bumpa --viewer Gigi --pose Run --window 720x1280";
        if (group == kTools) return "bumpa --headless --fast --autoplay --frames 3600 --record run.jsonl";
        if (group == kGm) return "bumpa --gm-config ~/.local/share/bumpa/gm-server/client-gm.json";
        return nullptr;
    }
};

}  // namespace

// Works in three stages: bind the options, parse, then check the combinations in order. The first
// check that fails prints one line and returns 2, so the user sees one problem at a time. The
// locals bound here are written during cli.parse and must be declared before it.
std::optional<int> ParseAppOptions(int argc, char** argv, AppOptions& out) {
    CLI::App cli{"Bumpa"};
    cli.formatter(std::make_shared<GroupFormatter>());
    // CLI11 creates the help option itself, in its default group; moving it here keeps an extra
    // group for that single option out of the help.
    cli.get_help_ptr()->group(kPlaying);
    // A placeholder: it is read only when --frames was given, and by then WholeNumber has stored 0
    // or more.
    int frames = -1;
    uint64_t seed = 0;
    cli.add_flag("--headless", out.headless, "Run without a window")->group(kPlaying);
    auto* autoplayOpt =
        cli.add_flag(
               "--autoplay", out.autoplay,
               "A bot plays the game through the pointer, as a finger would (its choices follow --seed)")
            ->group(kPlaying);
    // The accepted names come from the bot's own list of modes, so --bot follows that list. The
    // description below is written by hand and has to be kept in step with it.
    std::vector<std::string> botModes;
    for (auto mode : Game::Scripts::Input::kBotModes)
        botModes.emplace_back(Game::Scripts::Input::BotModeName(mode));
    // capture_default_str reads out.botMode as it stands at this point, so the help shows "hungry"
    // for a fresh AppOptions. Because of needs(), --bot without --autoplay is a parse error.
    cli.add_option("--bot", out.botMode,
                   "With --autoplay, how the bot plays: hungry (eats and jumps), fasting (never grows), "
                   "idle (one drag, then the finger rests)")
        ->check(CLI::IsMember(botModes))
        ->needs(autoplayOpt)
        ->type_name("MODE")
        ->capture_default_str()
        ->group(kPlaying);
    int matches = 0;
    // The range starts at 1, unlike that of --frames, so a quota of no matches cannot be asked
    // for. kMaxFrames also serves as the upper bound here and fits in a 32-bit int.
    auto* matchesOpt =
        cli.add_option_function<std::string>("--matches", WholeNumber("--matches", 1, kMaxFrames, matches),
                                             "Quit cleanly after the Nth match result")
            ->type_name("N")
            ->group(kPlaying);
    cli.add_flag("--summary", out.summary,
                 "Print a line for each match (with the coins after it) and a summary when the run ends, "
                 "Ctrl-C included")
        ->group(kPlaying);
    cli.add_flag("--fast", out.fast, "Headless: step frames as fast as possible")->group(kPlaying);
    // Kept as text without a check, because its meaning depends on --viewer, and whether that was
    // given is known only after the parse.
    auto* levelOpt = cli.add_option("--level", out.level,
                                    "Play Levels/Level_NAME.json in every match instead of the level list's "
                                    "(Meadow, Stress: 100 enemies and 500 items, ...); with --viewer, the "
                                    "upgrade level to show (0-4)")
                         ->type_name("NAME")
                         ->group(kPlaying);
    // uint64_t{0} makes T a uint64_t, so the whole unsigned range is accepted. The value waits in
    // a local so that "--seed 0" stays distinct from no seed at all.
    auto* seedOpt =
        cli.add_option_function<std::string>(
               "--seed", WholeNumber("--seed", uint64_t{0}, std::numeric_limits<uint64_t>::max(), seed),
               "Seed of the random generator")
            ->type_name("N")
            ->group(kPlaying);
    cli.add_option("--data-dir", out.dataDir,
                   "Folder for the preference store and everything the game writes")
        ->type_name("DIR")
        ->group(kPlaying);

    bumpa::window::AddWindowOptions(cli, out.window);
    // These options must already be registered by AddWindowOptions: get_option throws for a name
    // it does not know, and these calls stand outside the try block below.
    for (const char* name :
         {"--window", "--screenshot", "--no-vsync", "--debug-view", "--debug-panel", "--fake-cursor"})
        cli.get_option(name)->group(kPictures);
    cli.get_option("--stats")->group(kTools);
    std::string viewer, pose;
    // IsMember compares exactly here, so "gigi" is refused.
    auto* viewerOpt =
        cli.add_option("--viewer", viewer, "Show one body (Gigi or Ken) on a turntable instead of the game")
            ->check(CLI::IsMember({"Gigi", "Ken"}))
            ->type_name("BODY")
            ->group(kPictures);
    auto* poseOpt =
        cli.add_option("--pose", pose, "With --viewer: the animator state to show (Idle, Run, Flight, ...)")
            ->type_name("STATE")
            ->group(kPictures);

    // Zero is a valid count: RunHeadless then takes no step but still finishes and sends the quit
    // notification.
    auto* framesOpt =
        cli.add_option_function<std::string>("--frames", WholeNumber("--frames", 0, kMaxFrames, frames),
                                             "Frames to run, then exit")
            ->type_name("N")
            ->group(kTools);
    cli.add_option("--input", out.inputFile,
                   "Play timed pointer events from FILE: one JSON object a line, "
                   "{\"frame\": 40, \"type\": \"down\"|\"drag\"|\"up\", \"x\": 270, \"y\": 700} "
                   "(window pixels from the top left)")
        ->type_name("FILE")
        ->group(kTools);
    cli.add_option("--record", out.recordFile,
                   "Record the seed, the build version and every input with its frame to FILE (JSON lines); "
                   "frames step a fixed 1/60 s, and the state digest is printed at the end")
        ->type_name("FILE")
        ->group(kTools);
    cli.add_option(
           "--replay", out.replayFile,
           "Play a recording back (without the bot or the window's own input) to the state it reached, "
           "in a fresh data folder unless --data-dir, and print the state digest")
        ->type_name("FILE")
        ->group(kTools);
    cli.add_flag("--bug-report", out.bugReport,
                 "When the run ends, save a bug report (log, state and the session's replay) in "
                 "DATA_DIR/bug-reports/")
        ->group(kTools);
    cli.add_option("--bake-nav-meshes", out.bakeNavMeshes,
                   "Build every navigation mesh (reading no bake) and write its bake to DIR")
        ->type_name("DIR")
        ->group(kTools);
    cli.add_flag("--debug-log", out.debugLog, "Print the framework's log lines")->group(kTools);
    cli.add_flag(
           "--report-saves", out.reportSaves,
           "Test only: save at random frames and print each completed save's PlayerLevel and CurrencyAmount")
        ->group(kTools);
    cli.add_flag("--stat-churn", out.statChurn, "Test only: raise PlayerLevel and CurrencyAmount every frame")
        ->group(kTools);

    cli.add_option("--gm-config", out.gmConfig,
                   "GM settings file (JSON: url, gameId, secretKey, caFile); default DATA_DIR/gm.json")
        ->type_name("FILE")
        ->group(kGm);
    cli.add_flag("--offline", out.offline, "Act as if the device had no network")->group(kGm);
    // CallForHelp and ValidationError both derive from ParseError, so they have to be caught
    // first. With the general handler on top, --help would be reported as an error and return 2.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::ValidationError& e) {
        // The option is right and the line says what its value should be: the help adds nothing.
        std::cerr << "bumpa: " << e.what() << "\n";
        return 2;
    } catch (const CLI::ParseError& e) {
        // Unknown options, missing values and an option given without the one it needs end here,
        // where the list of options does help.
        std::cerr << "bumpa: " << e.what() << "\n"
                  << "Run with --help to see the options.\n";
        return 2;
    }
    // An option tests true when it appeared on the command line. The count is stored twice because
    // the headless loop reads out.frames while the window receives only its own options.
    if (*framesOpt) {
        out.frames = frames;
        out.window.frames = frames;
    }
    if (!out.window.screenshotPath.empty() && out.headless) {
        std::cerr << "bumpa: --screenshot draws a window; it cannot be used with --headless\n";
        return 2;
    }
    if (!out.window.screenshotPath.empty() && !out.frames) {
        std::cerr << "bumpa: --screenshot needs --frames N\n";
        return 2;
    }
    if (*seedOpt) out.seed = seed;
    if (out.autoplay && !out.inputFile.empty()) {
        std::cerr << "bumpa: --autoplay and --input both play the pointer; choose one\n";
        return 2;
    }
    if (*matchesOpt) out.matches = matches;
    if (!out.replayFile.empty() && !out.recordFile.empty()) {
        std::cerr << "bumpa: --replay and --record cannot go together\n";
        return 2;
    }
    // Without --level the viewer shows level 0. A given level must be a number to its last
    // character: "3" passes, "3a" stops at the "a", "5" is out of range and "Meadow" gives an
    // error code.
    if (*viewerOpt) {
        int level = 0;
        if (*levelOpt) {
            const char* end = out.level.data() + out.level.size();
            auto [ptr, ec] = std::from_chars(out.level.data(), end, level);
            if (ec != std::errc() || ptr != end || level < 0 || level > 4) {
                std::cerr << "bumpa: --level with --viewer is an upgrade level from 0 to 4\n";
                return 2;
            }
            // main hands out.level to SetLevelOverride in viewer mode too, so the digit must not
            // stay in it.
            out.level.clear();  // an upgrade level, not a scene to run
        }
        out.viewer = bumpa::window::ViewerOptions{viewer, pose, level};
    } else if (*poseOpt) {
        std::cerr << "bumpa: --pose goes with --viewer\n";
        return 2;
    } else if (*levelOpt) {
        // An empty result means the level can be played; otherwise the result is the message to
        // print.
        if (std::string problem = UnknownLevel(out.level); !problem.empty()) {
            std::cerr << "bumpa: --level: " << problem << "\n";
            return 2;
        }
    }
    return std::nullopt;
}

// A name must pass both tests, being plain and being listed. Otherwise the message joins the
// available names with commas, so that Meadow and Stress read "Meadow, Stress".
std::string UnknownLevel(const std::string& name) {
    using Game::Scripts::Controllers::InGameController;
    std::vector<std::string> names = InGameController::AvailableLevels();
    if (InGameController::IsPlainLevelName(name) &&
        std::find(names.begin(), names.end(), name) != names.end())
        return "";
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return "no level '" + name + "' in " + (engine::Resources::AssetsDirectory() / "Levels").string() +
           " (levels: " + list + ")";
}

// Leaves the options alone when --headless was given or a display exists. ParseAppOptions has
// already refused --screenshot with an explicit --headless; the path is tested again here because
// a missing display is about to switch headless on.
std::optional<int> ChooseHeadless(AppOptions& options, bool hasDisplay) {
    if (options.headless || hasDisplay) return std::nullopt;
    if (!options.window.screenshotPath.empty()) {
        std::cerr << "bumpa: --screenshot needs a display (DISPLAY or WAYLAND_DISPLAY); none was found\n";
        return 2;
    }
    std::cout << "No display found; running the game headless.\n";
    options.headless = true;
    return std::nullopt;
}

}  // namespace app
