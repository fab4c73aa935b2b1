/*
 * Runs the recorder on a real runtime and plays its file back through ReplayPlayer. Inputs made
 * between two steps are filed under the number of the step that follows, so the player can apply
 * them just before that same step. The other tests use a file that refuses even the header and one
 * that stops taking data part-way. Keys and panel options are reached through static calls shared
 * by recording and replay, so their state is put back in between.
 */
#include "app/replay_recorder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>

#include "app/frame_hooks.h"
#include "app/replay_player.h"
#include "engine/core/log.h"
#include "engine/debug/debug_options.h"
#include "engine/runtime/runtime.h"
#include "support/temp_dir.h"

namespace {

// An integer option and a button that leave their traces in level and pressed. The callbacks
// capture this, so the object must not be copied or moved: a copy's options would still act on the
// original.
class TestOptions : public engine::DebugOptionContainer {
public:
    int level = 1, pressed = 0;
    TestOptions() {
        engine::DebugOption field;
        field.name = "Level", field.kind = engine::DebugOption::Kind::Int;
        field.getInt = [this] { return level; };
        field.setInt = [this](int v) { level = v; };
        engine::DebugOption button;
        button.name = "Ping", button.kind = engine::DebugOption::Kind::Button;
        button.invoke = [this] { ++pressed; };
        options_ = {field, button};
    }
    const std::vector<engine::DebugOption>& Options() const override { return options_; }

private:
    std::vector<engine::DebugOption> options_;
};

// The runtime takes key changes in at each frame's start, as the game's loop does.
void StartRecording(engine::Runtime& runtime, app::ReplayRecorder& recorder, const std::string& path) {
    runtime.FrameBegan.Add([] { engine::Input::BeginFrame(); });
    std::string error;
    // A failed assertion leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_TRUE(recorder.Open(path, app::ReplayHeader{}, error)) << error;
    recorder.Attach(runtime);
}

// Pointer input is played end to end by the executable's tests; these are the inputs that do not go
// through the event system: the panel's options and the keys.
TEST(ReplayRecorder, PanelOptionsAndKeysBetweenFramesArePlayedBeforeTheNextOne) {
    auto dir = testing_support::MakeTempDir("bumpa-recorder-test");
    std::string path = (dir / "r.jsonl").string();
    auto options = std::make_shared<TestOptions>();
    engine::DebugPanelService::AddOptionContainer(options);
    {
        engine::Runtime runtime;
        app::ReplayRecorder recorder;
        ASSERT_NO_FATAL_FAILURE(StartRecording(runtime, recorder, path));
        runtime.Step(app::kFixedStep);
        // These three inputs come after step 1 and before step 2, so they are filed under frame 2
        // in the order they were made.
        engine::DebugPanelService::SetInt(*engine::DebugPanelService::Find("Level"), 7);
        engine::DebugPanelService::Invoke(*engine::DebugPanelService::Find("Ping"));
        engine::Input::QueueKeyDown(engine::KeyCode::Escape);
        runtime.Step(app::kFixedStep);
        recorder.Finish(2, "d");
    }
    EXPECT_EQ(options->level, 7);
    app::Replay replay;
    std::string error;
    ASSERT_TRUE(app::LoadReplay(path, replay, error)) << error;
    ASSERT_EQ(replay.events.size(), 3u);
    EXPECT_EQ(app::EventLine(replay.events[0]), "{\"frame\":2,\"option\":\"Level\",\"value\":7}");
    EXPECT_EQ(app::EventLine(replay.events[1]), "{\"frame\":2,\"option\":\"Ping\"}");
    EXPECT_EQ(app::EventLine(replay.events[2]), "{\"frame\":2,\"key\":\"Escape\",\"down\":true}");

    // The recording itself set level to 7 and pressed to 1. Left so, the checks below would pass
    // even if the player did nothing.
    options->level = 1, options->pressed = 0;
    engine::Input::Reset();
    engine::Runtime runtime;
    runtime.FrameBegan.Add([] { engine::Input::BeginFrame(); });
    app::ReplayPlayer player(replay);
    // The value BeforeStep() returns is the time to step by. Frame 1 has no events, so level stays
    // 1; the second call applies the three of frame 2.
    runtime.Step(player.BeforeStep(runtime, true));
    EXPECT_EQ(options->level, 1);
    EXPECT_FALSE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
    runtime.Step(player.BeforeStep(runtime, true));
    EXPECT_EQ(options->level, 7);
    EXPECT_EQ(options->pressed, 1);
    EXPECT_TRUE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
    std::filesystem::remove_all(dir);
}

TEST(ReplayRecorder, AFileThatCannotTakeTheHeaderIsRefusedByName) {
    app::ReplayRecorder recorder;
    std::string error;
    // /dev/full can be opened, but writes to it fail for lack of space, so Open() has to push the
    // header out to notice.
    EXPECT_FALSE(recorder.Open("/dev/full", app::ReplayHeader{}, error));
    EXPECT_NE(error.find("/dev/full: cannot be written"), std::string::npos) << error;
}

// Under a file-size limit (with its signal ignored, so the writes fail instead of killing the process).
TEST(ReplayRecorder, AWriteThatFailsStopsTheRecordingAtAWholeFrameAndNoReportClaimsIt) {
    auto dir = testing_support::MakeTempDir("bumpa-recorder-limit");
    std::string path = (dir / "r.jsonl").string();
    engine::LogCapture log;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    // Starts as true so that the check after the block passes only if Finish() returned false.
    bool finished = true;
    std::string copyError;
    {
        engine::Runtime runtime;
        app::ReplayRecorder recorder;
        ASSERT_NO_FATAL_FAILURE(StartRecording(runtime, recorder, path));
        rlimit cap = old;
        // Only the soft limit is lowered; with the hard limit untouched, the process may raise it
        // again afterwards. It is set once the header is written, so the events are what run into
        // it.
        cap.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &cap);
        // An Escape line takes 39 to 41 bytes with its break, so 400 of them come to about 16000
        // bytes, well past the 4096 allowed.
        for (int frame = 0; frame < 400; ++frame) {
            engine::Input::QueueKeyDown(engine::KeyCode::Escape);
            runtime.Step(app::kFixedStep);
        }
        finished = recorder.Finish(400, "d");
        EXPECT_NE(recorder.Error().find(path + ": cannot be written"), std::string::npos) << recorder.Error();
        EXPECT_FALSE(recorder.CopyTo((dir / "copy.jsonl").string(), 400, "d", copyError));
        setrlimit(RLIMIT_FSIZE, &old);
    }
    signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(finished);
    EXPECT_NE(copyError.find("the session recording stopped"), std::string::npos) << copyError;
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "the recording stops here")) << log.Dump();

    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.size(), 4096u);
    // The file must end with a complete line and still load, although the recording was cut short.
    EXPECT_EQ(text.back(), '\n');
    app::Replay replay;
    std::string error;
    EXPECT_TRUE(app::LoadReplay(path, replay, error)) << error;
    EXPECT_FALSE(replay.events.empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
