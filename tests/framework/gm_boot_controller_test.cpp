// The boot controller's own rules: the first-frame guard on pause and focus, and quality to resolution.
#include <gtest/gtest.h>

#include "engine/scene/game_object.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_controller.h"
#include "framework/gm/kes_gm_live_tune.h"
#include "gm_test_support.h"

namespace {

using KestroGM::KesGm;
using KestroGM::KesGmControllerBase;

class GmBootControllerTest : public gmtest::GmClientTest {
protected:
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
    runtime->SetPaused(true);
    runtime->SetFocused(false);
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(focus.empty());
    EXPECT_TRUE(log.Contains("On first frame. Will not fire Pause event."));
    EXPECT_FALSE(engine::Preferences::HasKey("gmLastActiveAt"));

    StepSeconds(0.1);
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
    KesGm::LiveTune()->SetInitialResolution(1080, 1920);
    std::vector<std::pair<int, int>> changed, set;
    KesGmControllerBase::ResolutionChanged().Add([&](int w, int h) { changed.push_back({w, h}); });
    KestroUtils::DisplaySettings::SetApplier({[&](int w, int h) { set.push_back({w, h}); }, {}, {}});

    KesGm::LiveTune()->QualitySettingsApplied.Raise(10);
    EXPECT_EQ(KestroUtils::DisplaySettings::Resolution(), (std::pair{1080, 1920}));
    EXPECT_TRUE(changed.empty()) << "quality 10 keeps the resolution";
    controller->OnQualitySettingsApplied(1);
    EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{540, 960}}));
    EXPECT_EQ(set.back(), (std::pair{540, 960}));
    KestroUtils::DisplaySettings::SetApplier({});
}

}  // namespace
