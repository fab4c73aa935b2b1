#include "app/replay_recorder.h"

#include <gtest/gtest.h>

#include "app/frame_hooks.h"
#include "app/replay_player.h"
#include "engine/debug/debug_options.h"
#include "engine/runtime/runtime.h"
#include "support/temp_dir.h"

namespace {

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

// Pointer input is played end to end by the executable's tests; these are the inputs that do not go
// through the event system: the panel's options and the keys.
TEST(ReplayRecorder, PanelOptionsAndKeysBetweenFramesArePlayedBeforeTheNextOne) {
    auto dir = testing_support::MakeTempDir("bumpa-recorder-test");
    std::string path = (dir / "r.jsonl").string();
    auto options = std::make_shared<TestOptions>();
    engine::DebugPanelService::AddOptionContainer(options);
    {
        engine::Runtime runtime;
        runtime.FrameBegan.Add([] { engine::Input::BeginFrame(); });
        app::ReplayRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.Open(path, app::ReplayHeader{}, error)) << error;
        recorder.Attach(runtime);
        runtime.Step(app::kFixedStep);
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

    options->level = 1, options->pressed = 0;
    engine::Input::Reset();
    engine::Runtime runtime;
    runtime.FrameBegan.Add([] { engine::Input::BeginFrame(); });
    app::ReplayPlayer player(replay);
    runtime.Step(player.BeforeStep(runtime, true));
    EXPECT_EQ(options->level, 1);
    EXPECT_FALSE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
    runtime.Step(player.BeforeStep(runtime, true));
    EXPECT_EQ(options->level, 7);
    EXPECT_EQ(options->pressed, 1);
    EXPECT_TRUE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
    std::filesystem::remove_all(dir);
}

}  // namespace
