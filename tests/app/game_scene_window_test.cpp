// The shipped game scene booted in a real window: what the player sees while it loads, once a level is up
// and at the end of a level, and a tap on a button of the scene going through SDL's pointer path.
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/window_fixture.h"
#include "engine/prefs/preferences.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "framework/navigation/nav.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/game_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/match_controller.h"
#include "game/game_components.h"
#include "game/input/tutorial_controller.h"
#include "game/level_objects/base_interactable_behaviour.h"
#include "game/models/player_data.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/in_game_panel.h"
#include "game/ui/loading_panel.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace Game::Scripts;
using engine::Color;
using engine::GameObject;
using engine::Rect;
using window_testing::Capture;

namespace {

bool Near(int r, int g, int b, const char* hex, int tolerance = 3) {
    Color c;
    Color::FromHex(hex, c);
    auto close = [&](int v, float f) { return std::abs(v - int(f * 255.0f + 0.5f)) <= tolerance; };
    return close(r, c.r) && close(g, c.g) && close(b, c.b);
}

bool White(int r, int g, int b) {
    return r > 225 && g > 225 && b > 225;
}

Rect ScreenRectOf(const engine::Component& c) {
    return c.GetComponent<engine::RectTransform>()->ScreenRect();
}

/// The game scene of the shipped assets with its preference store in a fresh temporary folder.
class GameSceneWindowTest : public window_testing::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (!app) return;
        dir = testing_support::MakeTempDir("bumpa-window");
        ASSERT_FALSE(dir.empty());
        engine::Preferences::Open(dir / engine::Preferences::kFileName);
        RegisterGameComponents();
        Models::PlayerData::Stats() = Models::PlayerData::DefaultStats();
        Controllers::GameController::SetIsInitialized(false);
        KestroGM::KesGmControllerBase::SetIsInitialized(false);
        KestroAnalytics::KesAnalyticsController::ResetFirstLevelCompleted();
    }
    void TearDown() override {
        if (app) {
            app->EndRuntime();  // the game's quit saves into the store, so the store closes after it
            engine::Preferences::Close();
            fs::remove_all(dir);
        }
        WindowFixture::TearDown();
    }

    void Boot() { ASSERT_TRUE(engine::Resources::LoadSceneFile("Scenes/Game")); }
    /// Boots and runs until the level is up and the fade has lifted.
    void BootToLevel() {
        Boot();
        Frames(90);
        ASSERT_NE(Controllers::InGameController::Instance()->CurrentLevel(), nullptr);
        ASSERT_FALSE(Behaviours::CrossfadeBehaviour::Instance()->gameObject().ActiveSelf());
    }
    template <class T>
    T* Find() const {
        return app->runtime().scene().FindFirstActive<T>();
    }

    fs::path dir;
};

TEST_F(GameSceneWindowTest, EachLevelShowsItsPlatformUnderItsOwnSkyWithTheLevelLabel) {
    struct Case {
        int playerLevel;
        const char* sky;
        const char* label;
    } cases[] = {{1, "#8FD3FF", "LEVEL 1"}, {2, "#FFB7A1", "LEVEL 2"}, {6, "#A9B9F5", "LEVEL 6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        app->ResetRuntime();
        engine::Preferences::SetInt("PlayerLevel", c.playerLevel);
        Models::PlayerData::Stats() = Models::PlayerData::DefaultStats();
        Controllers::GameController::SetIsInitialized(false);
        KestroGM::KesGmControllerBase::SetIsInitialized(false);
        BootToLevel();
        const Capture& shot = Shot();
        ASSERT_EQ(shot.width, 540);
        ASSERT_EQ(shot.height, 960);

        EXPECT_GT(DistinctColours(shot, 5), 20u) << "sky, the lit platform and its sides, the label";
        auto sky = [&](int r, int g, int b) { return Near(r, g, b, c.sky); };
        EXPECT_EQ(CountIn(shot, {0, 900, 40, 40}, sky), 1600) << "the top corner is the level's sky";
        EXPECT_EQ(CountIn(shot, {250, 460, 40, 40}, sky), 0) << "the platform fills the middle";

        auto* panel = Find<UI::InGamePanel>();
        ASSERT_NE(panel, nullptr) << "the in-game panel is open";
        ASSERT_NE(panel->LevelText(), nullptr);
        EXPECT_EQ(panel->LevelText()->GetText(), c.label);
        Rect label = ScreenRectOf(*panel->LevelText());
        EXPECT_GT(CountIn(shot, label, White), 300) << "the label's white letters";
        Rect below{label.x, label.y - label.height, label.width, label.height};
        EXPECT_EQ(CountIn(shot, below, White), 0) << "nothing of the label spills below it";
    }
}

TEST_F(GameSceneWindowTest, TheLoadingPanelShowsItsTextsUntilTheFadeCoversEverything) {
    Boot();
    const Capture& first = Shot();
    auto* loading = Find<UI::LoadingPanel>();
    ASSERT_NE(loading, nullptr) << "the loading panel is open while the game boots";
    auto* panelImage = loading->GetComponent<engine::Image>();
    ASSERT_NE(panelImage, nullptr);
    int texts = 0;
    for (engine::Text* text : loading->gameObject().GetComponentsInChildren<engine::Text>()) {
        SCOPED_TRACE(text->GetText());
        ++texts;
        Rect r = ScreenRectOf(*text);
        EXPECT_GT(CountIn(first, r, [](int red, int g, int b) { return red > 200 && g > 200 && b > 180; }),
                  150)
            << "light letters on the panel's colour";
    }
    EXPECT_EQ(texts, 2) << "the title and the loading line";

    // The cross-fade lies over every panel: once it is opaque nothing of the panel shows through.
    auto* fade = Behaviours::CrossfadeBehaviour::Instance();
    auto* fadeImage = fade->GetComponent<engine::Image>();
    // The fade starts once the boot gate opens (offline: about one fixed step in).
    auto covering = [&] {
        return fade->gameObject().ActiveInHierarchy() && fadeImage->GetColor().a >= 0.95f;
    };
    for (int i = 0; i < 120 && !covering(); ++i) Frames(1);
    ASSERT_TRUE(covering());
    const Capture& covered = Shot();
    EXPECT_EQ(
        CountIn(covered, {0, 0, 540, 960}, [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; }),
        540 * 960);
}

TEST_F(GameSceneWindowTest, AClickOnTheClaimButtonReachesItThroughThePointerPathAndEndsTheGame) {
    BootToLevel();
    Controllers::TutorialController::Instance()->StopActiveTutorial();
    auto* level = static_cast<Behaviours::BumpaLevelBehaviour*>(
        Controllers::InGameController::Instance()->CurrentLevel());
    level->MatchController()->CompleteMatch(true);
    Frames(210);  // 2 s of real time, then 1 s of game time
    auto* panel = Find<UI::GameOverPanel>();
    ASSERT_NE(panel, nullptr) << "the game-over panel is open";
    int reward = panel->CurrentParams()->EarnedCoin;
    ASSERT_NE(panel->ClaimButton(), nullptr);
    EXPECT_EQ(panel->LevelCompleteMessage()->GetText(), "LEVEL 1\nCOMPLETED!");
    EXPECT_EQ(panel->EarnedAmountText()->GetText(), "+" + std::to_string(reward));

    const Capture& shot = Shot();
    EXPECT_GT(CountIn(shot, ScreenRectOf(*panel->LevelCompleteMessage()), White), 600);
    auto dark = [](int r, int g, int b) { return r < 110 && g < 110 && b < 140; };
    EXPECT_GT(CountIn(shot, ScreenRectOf(*panel->EarnedAmountText()), dark), 300) << "the reward's digits";

    int ended = 0;
    auto token =
        Controllers::InGameController::GameEnded.Add([&](bool success) { ended += success ? 1 : 100; });
    Rect button = ScreenRectOf(*panel->ClaimButton());
    engine::Vector2 beside{button.x + button.width * 0.5f, button.y + button.height + 60};
    PushMouse(SDL_MOUSEBUTTONDOWN, beside);
    Frames(1);
    PushMouse(SDL_MOUSEBUTTONUP, beside);
    Frames(1);
    EXPECT_EQ(Models::PlayerData::Instance().CurrencyAmount(), 0) << "a tap beside the button claims nothing";

    PushMouse(SDL_MOUSEBUTTONDOWN, button.Center());
    Frames(1);
    PushMouse(SDL_MOUSEBUTTONUP, button.Center());
    Frames(1);
    EXPECT_EQ(Models::PlayerData::Instance().CurrencyAmount(), reward);
    EXPECT_FALSE(panel->IsClaimable());
    EXPECT_FALSE(panel->ClaimButton()->gameObject().ActiveSelf()) << "the claim button goes once used";
    Frames(70);
    EXPECT_EQ(ended, 1) << "the game ends with success a second after the claim";
    Controllers::InGameController::GameEnded.Remove(token);
}

TEST_F(GameSceneWindowTest, EveryItemTemplateDrawsOnThePlatform) {
    BootToLevel();
    const Capture& empty = Shot();
    std::vector<uint8_t> before = empty.rgba;
    for (const char* name : {"Hamburger", "Pizza", "Broccoli", "Carrot", "Wall"}) {
        SCOPED_TRACE(name);
        auto* original =
            engine::Resources::Load<LevelObjects::BaseInteractableBehaviour>(std::string("Items/") + name);
        ASSERT_NE(original, nullptr);
        GameObject* item = engine::Instantiate(original->gameObject());
        item->transform().SetPosition({0, 0, 0});
        item->transform().SetLocalScale({2, 2, 2});  // large enough to count on
        const Capture& shot = Shot();
        int changed = 0;
        for (size_t i = 0; i < shot.rgba.size(); i += 4)
            changed += std::abs(int(shot.rgba[i]) - int(before[i])) +
                                   std::abs(int(shot.rgba[i + 1]) - int(before[i + 1])) +
                                   std::abs(int(shot.rgba[i + 2]) - int(before[i + 2])) >
                               30
                           ? 1
                           : 0;
        EXPECT_GT(changed, 400) << "the item and its shadow stand out from the platform";
        engine::Destroy(item);
        Frames(1);
    }
}

}  // namespace
