#pragma once
// What --record FILE, --replay FILE and --bug-report add to a run, and the session recording that a bug
// report carries. Set-up order in main: Prepare (before the data folder and the seed are applied),
// Start (once they are), then the loop with Wrap(setup) and Hooks().
//
// Recording: the header holds the seed, the build version, the screen and the whole preference store as
// the run found it; the run steps a fixed 1/60 s a frame (real time too), in the window as headless. The
// window also keeps a recording of every session in DATA/replays/session.jsonl, stepping as it likes and
// writing the steps, so that a bug report can carry one. Replaying: the bot and the window's own input
// are off, the run uses a fresh temporary data folder (unless --data-dir) holding the recorded store, and
// ends on the recording's last frame. Both print the state digest at the end; a replay whose digest
// differs from the one its recording ended with says so and exits with 1.
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/app_options.h"
#include "app/frame_hooks.h"
#include "app/replay_player.h"
#include "app/replay_recorder.h"
#include "app/state_digest.h"

namespace app {

class ReplaySession {
public:
    /// Where the window's session recording lives inside the data folder.
    static constexpr const char* kSessionFile = "replays/session.jsonl";
    /// Bug reports go to DATA/bug-reports/<UTC time>/.
    static constexpr const char* kBugReportFolder = "bug-reports";
    /// The log lines a bug report carries at most (the latest).
    static constexpr std::size_t kLogLines = 5000;

    ReplaySession();
    /// Closes the preference store and removes a temporary data folder.
    ~ReplaySession();
    ReplaySession(const ReplaySession&) = delete;
    ReplaySession& operator=(const ReplaySession&) = delete;

    /// Reads and checks a replay and settles the options it decides (seed, level, data folder, frames),
    /// or picks a recording's seed. An exit code (2, with a message on stderr) when the run must stop.
    std::optional<int> Prepare(AppOptions& options);
    /// Restores a replay's stored state, or opens the recording with the store's. An exit code to stop.
    std::optional<int> Start(const AppOptions& options);
    /// The scene set-up, with the recording listening from before the first object is built.
    std::function<void(engine::Runtime&)> Wrap(std::function<void(engine::Runtime&)> setup);
    FrameHooks Hooks();

    bool Replaying() const { return player_ != nullptr; }

    /// Writes a bug report of the running session: its recording so far (with an end line holding the
    /// state now), the latest log lines and the state. Returns the report's folder, or none with `error`.
    /// Call between frames.
    static std::optional<std::filesystem::path> SaveBugReport(std::string& error);

private:
    int Finish(engine::Runtime& runtime);
    std::optional<std::filesystem::path> SaveReport(engine::Runtime& runtime, std::string& error);

    std::unique_ptr<ReplayPlayer> player_;
    std::unique_ptr<ReplayRecorder> recorder_;
    std::unique_ptr<MatchResults> results_;
    std::filesystem::path replayPath_, recordPath_, tempDir_;
    bool headless_ = false, record_ = false, recordAsked_ = false, fixedStep_ = true, printDigest_ = false,
         bugReportAtEnd_ = false;
    std::mutex logMutex_;  // lines may come from other threads
    std::deque<std::string> log_;
    int logSink_ = -1;
};

}  // namespace app
