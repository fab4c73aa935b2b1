// The boot controller's own rules: the first-frame guard on pause and focus, and quality to resolution.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_controller.h"
#include "framework/gm/kes_gm_live_tune.h"
#include "framework/gm/kes_gm_player_progress.h"
#include "gm_test_support.h"

namespace {

using KestroGM::KesGm;
using KestroGM::KesGmControllerBase;

class GmBootControllerTest : public gmtest::GmClientTest {
protected:
    // The game object owns the component, so the returned pointer must not be deleted. No frame is
    // run here, which leaves the caller inside the first one.
    KestroGames::KesGmController* Boot() {
        return engine::GameObject::Create("KesGmController")->AddComponent<KestroGames::KesGmController>();
    }
};

TEST_F(GmBootControllerTest, PauseAndFocusReachTheClientOnlyAfterTheFirstFrame) {
    engine::Preferences::SetString("settings", "{}");
    Boot();
    std::vector<bool> pauses, focus;
    KesGmControllerBase::PauseStateChanged().Add([&](bool p) { pauses.push_back(p); });
    KesGmControllerBase::FocusStateChanged().Add([&](bool f) { focus.push_back(f); });
    // No step has been made since Boot, so both changes fall in the first frame and are swallowed.
    runtime->SetPaused(true);
    runtime->SetFocused(false);
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(focus.empty());
    EXPECT_TRUE(log.Contains("On first frame. Will not fire Pause event."));
    // The guard holds back the saved time too, not just the events.
    EXPECT_FALSE(engine::Preferences::HasKey("gmLastActiveAt"));

    StepSeconds(0.1);
    // Each call changes the state set above, from paused to running and back, so two events are
    // expected in that order.
    runtime->SetPaused(false);
    runtime->SetPaused(true);
    runtime->SetFocused(true);
    EXPECT_EQ(pauses, (std::vector<bool>{false, true}));
    EXPECT_EQ(focus, std::vector<bool>{true});
    EXPECT_EQ(engine::Preferences::GetString("gmLastActiveAt"),
              KestroUtils::DateTimeExtensions::ToLongDateString(KestroUtils::DateTimeExtensions::UtcNow()));
}

TEST_F(GmBootControllerTest, QualityScalesTheResolution) {
    auto* controller = Boot();
    // The base that quality is applied to; the numbers below are worked out from 1080 by 1920.
    KesGm::LiveTune()->SetInitialResolution(1080, 1920);
    std::vector<std::pair<int, int>> changed, set;
    KesGmControllerBase::ResolutionChanged().Add([&](int w, int h) { changed.push_back({w, h}); });
    // Records the sizes that would be handed to the display, so the test can see them without a
    // window.
    KestroUtils::DisplaySettings::SetApplier({[&](int w, int h) { set.push_back({w, h}); }, {}, {}});

    // Raised through the event, which shows that the controller listens to it. The direct call
    // below uses the same handler's rule with another quality.
    KesGm::LiveTune()->QualitySettingsApplied.Raise(10);
    EXPECT_EQ(KestroUtils::DisplaySettings::Resolution(), (std::pair{1080, 1920}));
    EXPECT_TRUE(changed.empty()) << "quality 10 keeps the resolution";
    controller->OnQualitySettingsApplied(1);
    // Quality 1 halves both sides, 1080 to 540 and 1920 to 960. The single entry also shows that
    // quality 10 raised nothing.
    EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{540, 960}}));
    EXPECT_EQ(set.back(), (std::pair{540, 960}));
    // The applier refers to the local list, so it is replaced before that list goes.
    KestroUtils::DisplaySettings::SetApplier({});
}

TEST_F(GmBootControllerTest, TheSceneSetsTheGameSettingsBeforeTheClientIsMade) {
    gmtest::fs::create_directories(dir / "assets/Scenes");
    std::ofstream(dir / "assets/Scenes/Boot.json") << R"({"objects": [{"name": "GmController", "components": [
        {"type": "KesGmController", "fields": {"_gameSettings":
            {"AppStoreId": "123456", "PersistentProgressEnabled": true}}}]}]})";
    // The scene file names the component by a string, so its type has to be registered before the
    // load can build it.
    engine::ComponentRegistry::Register<KestroGames::KesGmController>();
    // The assets directory is global. It is remembered here and put back straight after the load.
    auto assets = engine::Resources::AssetsDirectory();
    engine::Resources::SetAssetsDirectory(dir / "assets");
    EXPECT_TRUE(engine::Resources::LoadSceneFile("Scenes/Boot")) << log.Dump();
    engine::Resources::SetAssetsDirectory(assets);

    auto* controller = KesGmControllerBase::Instance();
    ASSERT_NE(controller, nullptr);
    // The value from the scene arrives unchanged in the controller's own field, while the client's
    // view of the same setting may differ by platform, as the last check shows.
    EXPECT_EQ(controller->_gameSettings.AppStoreId, "123456");
    EXPECT_TRUE(KesGm::GameSettings().PersistentProgressEnabled);
    EXPECT_TRUE(KesGm::PlayerProgress()->IsPersistent());
    EXPECT_EQ(KesGm::GameSettings().AppStoreId(), "") << "the App Store id is for iOS only";
}

TEST_F(GmBootControllerTest, TheBuildNumberSwitchesArePersisted) {
    EXPECT_FALSE(KesGmControllerBase::IsCustomBuildNumberUsageForced());
    EXPECT_EQ(KesGmControllerBase::CustomBuildNumber(), 0.0f);
    KesGmControllerBase::SetIsCustomBuildNumberUsageForced(true);
    KesGmControllerBase::SetCustomBuildNumber(1.25f);
    // The values are read back by a new launch, so they must come from the stored preferences and
    // not from memory.
    Relaunch();
    EXPECT_EQ(engine::Preferences::GetInt("IsCustomBuildNumberUsageForced"), 1);
    EXPECT_TRUE(KesGmControllerBase::IsCustomBuildNumberUsageForced());
    // 1.25 has an exact binary form, so comparing floats for equality holds here.
    EXPECT_EQ(KesGmControllerBase::CustomBuildNumber(), 1.25f);
}

TEST_F(GmBootControllerTest, LevelStepsMoveTheTrackersCounterOnlyWhenCounted) {
    KestroGM::KesGmPlayerProgress progress(false);
    struct Case {
        int status;
        int levelAfter;
    };
    // The level the next step runs under. It starts at 1 and follows the expected counter, so the
    // key looked up is the one StartProgress should have used.
    int level = 1;
    // Status 0 ends the step and leaves the level at 1; statuses 1 and 2 each move it on, to 2 and
    // then 3.
    for (auto [status, levelAfter] : {Case{0, 1}, Case{1, 2}, Case{2, 3}}) {
        progress.StartProgress();
        EXPECT_TRUE(progress.IsRunning(KestroGM::KesGmPlayerProgress::StepName(level)));
        progress.StopProgress(status);
        EXPECT_EQ(progress.Level(), levelAfter);
        level = levelAfter;
    }
    // The number is padded to three digits, so level 3 becomes L003.
    EXPECT_EQ(KestroGM::KesGmPlayerProgress::StepName(3), "L003");
    EXPECT_EQ(engine::Preferences::GetInt("gmProgressLevel"), 3);

    // 3 lies outside the accepted statuses 0 to 2, so it is logged and changes nothing.
    progress.StopProgress(3);
    EXPECT_TRUE(log.Contains("Please send one of the following options as status parameter"));
    progress.StartProgress(0);
    EXPECT_TRUE(log.Contains("Level can NOT be lower than 1!"));
    // A status that would normally count, but no step is running: the last one was stopped in the
    // loop and the start with level 0 was refused.
    progress.StopProgress(1);
    EXPECT_TRUE(log.Contains("Player progress with key L003 does NOT exist!"));
    EXPECT_EQ(progress.Level(), 3) << "a step that never started counts nothing";
    progress.StartProgress();
    // The first start opens L003 and the second finds it running, so it is refused with a log
    // line.
    progress.StartProgress();
    EXPECT_TRUE(log.Contains("Same progress with key: L003is ALREADY being tracked!"));
}

}  // namespace
