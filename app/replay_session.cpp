/*
 * Turns the command-line options into a recording of the run, a replay of an earlier one, or
 * neither. Prepare leaves its choice in player_ or record_; Start acts on it and creates results_
 * and, when recording, recorder_. Hooks tests those pointers as it is called, so it has to come
 * after Start, and the finish hook it sets runs Finish. A bug report can be asked for mid-run
 * through g_active or at the end by Finish; both go through SaveReport, which writes out the log
 * lines gathered by the sink.
 */
#include "app/replay_session.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <random>

#include "app/build_version.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/temp_dir.h"
#include "engine/platform/input.h"
#include "engine/platform/screen.h"
#include "engine/prefs/preferences.h"
#include "engine/runtime/runtime.h"
#include "framework/gm/kes_gm_server_settings.h"

namespace app {

namespace {

// The latest session constructed takes this slot. A destructor clears it only if it still holds
// that same session, so destroying an older one leaves a newer one reachable.
ReplaySession* g_active = nullptr;

// The type decides which field carries a value: both integer types use integer, floats use real
// and strings use text. RestorePrefs reads the fields back by the same rule, so a new preference
// type needs a case in both switches.
std::vector<ReplayPref> SnapshotPrefs() {
    std::vector<ReplayPref> prefs;
    engine::PreferenceStore& store = engine::Preferences::Store();
    for (const std::string& key : store.Keys()) {
        ReplayPref p;
        p.key = key;
        store.TryGetType(key, p.type);
        switch (p.type) {
            case engine::PrefType::Int:
                p.integer = store.GetInt(key);
                break;
            case engine::PrefType::Int64:
                p.integer = store.GetInt64(key);
                break;
            case engine::PrefType::Float:
                p.real = store.GetFloat(key);
                break;
            case engine::PrefType::String:
                p.text = store.GetString(key);
                break;
        }
        prefs.push_back(std::move(p));
    }
    return prefs;
}

// Empties the store before writing, so that a key the recording did not have cannot survive and
// send the replay another way.
void RestorePrefs(const std::vector<ReplayPref>& prefs) {
    engine::PreferenceStore& store = engine::Preferences::Store();
    store.DeleteAll();
    for (const ReplayPref& p : prefs) {
        switch (p.type) {
            case engine::PrefType::Int:
                store.SetInt(p.key, int32_t(p.integer));
                break;
            case engine::PrefType::Int64:
                store.SetInt64(p.key, p.integer);
                break;
            case engine::PrefType::Float:
                store.SetFloat(p.key, p.real);
                break;
            case engine::PrefType::String:
                store.SetString(p.key, p.text);
                break;
        }
    }
    store.Save();
}

int Refuse(const std::string& message) {
    std::cerr << "bumpa: " << message << "\n";
    return 2;
}

}  // namespace

ReplaySession::ReplaySession() {
    g_active = this;
}

ReplaySession::~ReplaySession() {
    // The sink's lambda holds this and uses logMutex_ and log_, so it must be gone before those
    // members are destroyed.
    if (logSink_ >= 0) engine::Log::RemoveSink(logSink_);
    if (g_active == this) g_active = nullptr;
    if (!tempDir_.empty()) {
        // The store is closed before its folder is deleted. A folder named by the user never lands
        // in tempDir_ and stays; the error_code keeps a failed removal from throwing here.
        engine::Preferences::Close();
        std::error_code ec;
        std::filesystem::remove_all(tempDir_, ec);
    }
}

// A replay comes first and returns early. Otherwise --record asks for a fixed-step recording, a
// windowed run or --bug-report gets the session recording, and a plain headless run gets none and
// keeps its seed option as it was.
std::optional<int> ReplaySession::Prepare(AppOptions& options) {
    headless_ = options.headless;
    bugReportAtEnd_ = options.bugReport;
    if (!options.replayFile.empty()) {
        for (auto [given, name] :
             {std::pair{!options.recordFile.empty(), "--record"},
              std::pair{!options.inputFile.empty(), "--input"}, std::pair{options.seed.has_value(), "--seed"},
              std::pair{!options.level.empty(), "--level"}, std::pair{options.bugReport, "--bug-report"},
              std::pair{options.autoplay, "--autoplay"}})
            if (given)
                return Refuse(std::string("--replay plays what its file holds; it cannot take ") + name);
        Replay replay;
        std::string error;
        if (!LoadReplay(options.replayFile, replay, error)) return Refuse(error);
        if (replay.header.version != BuildVersion())
            return Refuse(options.replayFile + " was recorded by build " + replay.header.version +
                          "; this is build " + BuildVersion() +
                          ". A replay plays only on the build that recorded it.");
        const ReplayHeader& h = replay.header;
        options.seed = h.seed;
        options.level = h.level;
        options.offline = h.offline;
        if (h.gm)
            std::cerr << "bumpa: " << options.replayFile
                      << " was recorded talking to a GM server, whose answers it does not hold; the replay "
                         "may go another way.\n";
        // A frame count already given wins, so a replay can be cut short; a recording with no
        // frames still runs for 1.
        if (!options.frames) {
            int64_t frames = std::max<int64_t>(replay.Frames(), 1);
            options.frames = int(frames);
            options.window.frames = int(frames);
        }
        // The window opens at the size the recording's screen had first.
        int w = h.screenWidth, hgt = h.screenHeight;
        // The last Screen event up to frame 1 wins: a 1280x720 header followed by a 1600x900 event
        // at frame 1 opens at 1600x900. The break relies on the events being in frame order.
        for (const ReplayEvent& e : replay.events) {
            if (e.frame > 1) break;
            if (e.type == ReplayEvent::Type::Screen) w = e.width, hgt = e.height;
        }
        options.window.width = w;
        options.window.height = hgt;
        if (options.dataDir.empty()) {
            std::filesystem::path dir = engine::MakeTempDir("bumpa-replay");
            if (dir.empty()) return Refuse("cannot make a temporary data folder for the replay");
            tempDir_ = dir;
            options.dataDir = dir.string();
        }
        replayPath_ = options.replayFile;
        // h refers into replay, so whatever is needed from the header must be read before this
        // move.
        player_ = std::make_unique<ReplayPlayer>(std::move(replay));
        printDigest_ = true;
        return std::nullopt;
    }
    if (!options.recordFile.empty()) {
        recordPath_ = options.recordFile;
        printDigest_ = true;
        recordAsked_ = true;
    } else if (!options.headless || options.bugReport) {
        fixedStep_ = false;  // the session recording keeps the player's pace and writes the steps down
    } else {
        return std::nullopt;
    }
    record_ = true;
    // Start dereferences the seed to fill the header, so a recorded run must have one by now; a
    // random one is drawn if none was given.
    if (!options.seed) options.seed = std::random_device{}();
    return std::nullopt;
}

std::optional<int> ReplaySession::Start(const AppOptions& options) {
    if (player_) {
        RestorePrefs(player_->Recording().header.prefs);
        const ReplayHeader& h = player_->Recording().header;
        engine::Screen::Set(h.screenWidth, h.screenHeight, h.dpi);
        engine::Input::SetHasKeyboard(h.keyboard);
        results_ = std::make_unique<MatchResults>();
        return std::nullopt;
    }
    if (!record_) return std::nullopt;
    // The lock keeps SaveReport from reading log_ while another thread adds to it. At 5000 lines
    // the oldest goes before the new one is added.
    logSink_ = engine::Log::AddSink([this](engine::LogType type, std::string_view text) {
        std::lock_guard lock(logMutex_);
        if (log_.size() >= kLogLines) log_.pop_front();
        log_.push_back(std::string(engine::ToString(type)) + ": " + std::string(text));
    });
    results_ = std::make_unique<MatchResults>();
    if (recordPath_.empty()) recordPath_ = engine::Preferences::DataDirectory() / kSessionFile;
    ReplayHeader h;
    h.version = BuildVersion();
    h.seed = *options.seed;
    h.screenWidth = engine::Screen::Width();
    h.screenHeight = engine::Screen::Height();
    h.dpi = engine::Screen::Dpi();
    h.keyboard = !options.headless;
    h.fixedStep = fixedStep_;
    h.offline = options.offline;
    h.gm = KestroGM::KesGmServerSettings::Current().has_value() && !options.offline;
    h.level = options.level;
    h.prefs = SnapshotPrefs();
    recorder_ = std::make_unique<ReplayRecorder>();
    std::string error;
    if (!recorder_->Open(recordPath_.string(), h, error)) {
        // A null recorder_ tells Hooks, Finish and SaveReport that nothing is being recorded, so
        // one that failed to open must not be kept.
        recorder_.reset();
        // Without --record the recording only serves bug reports: the game goes on without one.
        if (!options.recordFile.empty()) return Refuse(error);
        engine::Log::Warning(error + "; this session is not recorded.");
    }
    return std::nullopt;
}

std::function<void(engine::Runtime&)> ReplaySession::Wrap(std::function<void(engine::Runtime&)> setup) {
    return [this, setup = std::move(setup)](engine::Runtime& runtime) {
        if (recorder_) recorder_->Attach(runtime);
        if (setup) setup(runtime);
    };
}

FrameHooks ReplaySession::Hooks() {
    FrameHooks hooks;
    if (player_) {
        // The loop's own step is ignored and the player's is returned, whereas the recorder's hook
        // below hands dt back unchanged.
        hooks.beforeStep = [this](engine::Runtime& rt, float) { return player_->BeforeStep(rt, headless_); };
        hooks.fixedStep = true;
        hooks.ignoreUserInput = true;
    } else if (recorder_) {
        hooks.beforeStep = [this](engine::Runtime& rt, float dt) {
            recorder_->BeforeStep(rt, dt);
            return dt;
        };
        hooks.fixedStep = fixedStep_;
    }
    if (player_ || recorder_ || bugReportAtEnd_)
        hooks.finish = [this](engine::Runtime& rt) { return Finish(rt); };
    return hooks;
}

// The bug report goes first because it copies from the recorder, whose file the later
// recorder_->Finish closes. A failure sets code to 1, and the remaining steps still run.
int ReplaySession::Finish(engine::Runtime& runtime) {
    int code = 0;
    if (bugReportAtEnd_) {
        std::string error;
        if (auto folder = SaveReport(runtime, error))
            std::cout << "Bug report saved in " << folder->string() << "\n";
        else
            std::cerr << "bumpa: " << error << "\n", code = 1;
    }
    if (!results_) return code;
    StateDigest digest = ComputeStateDigest(runtime, *results_);
    if (printDigest_) std::cout << digest.Report() << std::flush;
    // The order of these tests matters: recorder_->Finish has to run for the session recording
    // too, to write its end line, so recordAsked_ comes last. It just decides whether a failure is
    // printed and changes the exit code.
    if (recorder_ && !recorder_->Finish(runtime.clock().FrameCount(), digest.hex) && recordAsked_) {
        std::cerr << "bumpa: " << recorder_->Error() << "\n";
        code = 1;
    }
    if (player_) {
        const auto& end = player_->Recording().end;
        // Digests are compared only at the same frame: a recording that ended at frame 900,
        // replayed with a limit of 300, gives no error here.
        if (end && !end->digest.empty() && end->frame == runtime.clock().FrameCount() &&
            end->digest != digest.hex) {
            std::cerr << "bumpa: the replay ended in another state than its recording (" << end->digest
                      << ") did\n";
            code = 1;
        }
    }
    return code;
}

std::optional<std::filesystem::path> ReplaySession::SaveBugReport(std::string& error) {
    if (!g_active || !engine::Runtime::Exists()) {
        error = "no running game to report on";
        return std::nullopt;
    }
    return g_active->SaveReport(engine::Runtime::Current(), error);
}

std::optional<std::filesystem::path> ReplaySession::SaveReport(engine::Runtime& runtime, std::string& error) {
    auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    std::filesystem::path base = engine::Preferences::DataDirectory() / kBugReportFolder;
    std::filesystem::path folder = base / fmt::format("{:%Y%m%d-%H%M%S}", now);
    // The time is cut to whole seconds, so reports can collide: a second one in the same second
    // gets the suffix -2, a third -3.
    for (int n = 2; std::filesystem::exists(folder); ++n)
        folder = base / fmt::format("{:%Y%m%d-%H%M%S}-{}", now, n);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = folder.string() + ": cannot be made: " + ec.message();
        return std::nullopt;
    }
    StateDigest digest = results_ ? ComputeStateDigest(runtime, *results_) : StateDigest{};
    if (recorder_ && !recorder_->CopyTo((folder / "replay.jsonl").string(), runtime.clock().FrameCount(),
                                        digest.hex, error))
        return std::nullopt;
    std::ofstream log(folder / "log.txt", std::ios::binary);
    {
        std::lock_guard lock(logMutex_);
        for (const std::string& line : log_) log << line << "\n";
    }
    log.close();
    std::ofstream state(folder / "state.txt", std::ios::binary);
    state << "Build " << BuildVersion() << "\n" << digest.Report();
    if (!recorder_) state << "This session was not recorded; the report holds no replay.\n";
    state.close();
    // Both files are closed before this test, because buffered text may fail to be written only
    // when closing flushes it.
    if (!log || !state) {
        error = folder.string() + ": cannot be written";
        return std::nullopt;
    }
    return folder;
}

}  // namespace app
