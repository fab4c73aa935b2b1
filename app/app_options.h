#pragma once
// The command line of the game executable.
#include <cstdint>
#include <optional>
#include <string>

#include "app/window/model_viewer.h"
#include "app/window/window_options.h"

namespace app {

/// The most frames --frames takes (about a year at 60 frames a second).
inline constexpr int kMaxFrames = 2'000'000'000;

struct AppOptions {
    bool headless = false;
    /// Frames to run; none: until the game quits.
    std::optional<int> frames;
    /// Quit cleanly after this many match results; none: play on.
    std::optional<int> matches;
    /// Print a line for each match and a summary when the run ends (--summary).
    bool summary = false;
    /// Headless only: step as fast as possible, real time advancing by the frame time.
    bool fast = false;
    /// Where the game writes; empty: the user's data folder.
    std::string dataDir;
    std::optional<uint64_t> seed;
    bool debugLog = false;
    /// The window's options; its frame count follows `frames`.
    bumpa::window::WindowOptions window;
    /// The GM settings file; empty: DATA_DIR/gm.json when it exists.
    std::string gmConfig;
    /// Report no network, whatever the interfaces say: the GM client never sends anything.
    bool offline = false;
    /// Test only (scripts/crash-test): report every completed save, change the stats every frame.
    bool reportSaves = false;
    bool statChurn = false;
    /// The level every match plays instead of the list's (Levels/Level_NAME.json, checked to exist);
    /// empty: the list.
    std::string level;
    /// Timed pointer events to play (JSON lines), headless and in the window; empty: none.
    std::string inputFile;
    /// The bot plays: it steers and jumps through the same pointer events a finger makes.
    bool autoplay = false;
    /// How the bot plays (--bot): "hungry", "fasting" or "idle".
    std::string botMode = "hungry";
    /// Record the run's input to this file (--record); play one back (--replay).
    std::string recordFile;
    std::string replayFile;
    /// Save a bug report (log, state and the session's replay) in the data folder when the run ends.
    bool bugReport = false;
    /// Write a bake of every navigation mesh the run builds to this folder (scripts/make-levels).
    std::string bakeNavMeshes;
    /// The model viewer instead of the game (--viewer, --pose, --level).
    std::optional<bumpa::window::ViewerOptions> viewer;
};

/// Parses the arguments. Returns an exit code when the program should stop now (0 after --help,
/// 2 with a message on stderr for a bad command line), or nothing to go on.
std::optional<int> ParseAppOptions(int argc, char** argv, AppOptions& out);

/// Why `name` is not a level the game can play ("no level 'X' in DIR (levels: ...)"), or empty when it is
/// one: a plain name of a file in the assets' Levels folder, never a path.
std::string UnknownLevel(const std::string& name);

/// Without a display the game runs headless (saying so), unless a screenshot was asked for: then 2 with a
/// message on stderr.
std::optional<int> ChooseHeadless(AppOptions& options, bool hasDisplay);

}  // namespace app
