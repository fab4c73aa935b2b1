// The game at every screen shape it ships for, in a real window: on the start of its most crowded level,
// every text of the in-game panel and the hints stays inside its own rectangle and the screen, and the
// name labels keep inside the screen and clear of each other; on the game-over panel, won and lost, every
// text stays inside its rectangle and the screen, and none covers another or the claim button.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/window_fixture.h"
#include "engine/platform/screen.h"
#include "engine/prefs/preferences.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "framework/navigation/nav.h"
#include "framework/ui/kes_world_label.h"
#include "framework/ui/world_label_layout.h"
#include "game/data/player_data.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/game_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/game_components.h"
#include "game/ui/game_over_panel.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace Game::Scripts;
using engine::Rect;

namespace {

// Tells whether inner lies within outer, letting each edge stick out by up to slack to absorb
// rounding. With the default of 1, a left edge at -0.5 passes on a screen that starts at 0, and
// one at -2 does not.
bool Inside(const Rect& inner, const Rect& outer, float slack = 1) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

// The shipped level with the most enemies, as a player level that loads it.
int MostCrowdedPlayerLevel(const std::vector<std::string>& levels) {
    // Starting from -1 lets a level with no enemies still count as a find. Only a larger count
    // replaces the best, so the earliest of equal levels wins.
    int best = 0, bestCount = -1;
    for (size_t i = 0; i < levels.size(); ++i) {
        std::ifstream in(engine::Resources::AssetsDirectory() / ("Levels/Level_" + levels[i] + ".json"));
        nlohmann::json level = nlohmann::json::parse(in, nullptr, false);
        for (const auto& c : level.value("components", nlohmann::json::array()))
            if (c.value("type", "") == "BumpaLevelBehaviour") {
                // A level that leaves the field out counts as having 3 enemies.
                int count = c.value("fields", nlohmann::json::object()).value("_enemiesCount", 3);
                if (count > bestCount) best = int(i), bestCount = count;
            }
    }
    // The list counts from 0 and player levels from 1, so the entry at index 4 is player level 5.
    return best + 1;
}

// Runs the real game in the shared window, with its preferences in a temporary folder so that the
// levels set here are kept apart from any other saved ones. A test may boot the game many times.
class ScreenShapesWindowTest : public window_testing::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // Without an app nothing here is set up, and TearDown() makes the same check before it
        // undoes anything.
        if (!app) return;
        dir = testing_support::MakeTempDir("bumpa-shapes");
        ASSERT_FALSE(dir.empty());
        engine::Preferences::Open(dir / engine::Preferences::kFileName);
        RegisterGameComponents();
    }
    void TearDown() override {
        if (app) {
            SDL_SetWindowSize(app->Window(), 540, 960);  // the shared window goes back to its own size
            Frames(2);
            // The order matters: the runtime is reset while the preferences are still open, then
            // they are closed, and only then is the folder with their file removed.
            app->ResetRuntime();
            engine::Preferences::Close();
            fs::remove_all(dir);
        }
        WindowFixture::TearDown();
    }
    // Starts the game afresh at a player level counted from 1. The old runtime goes first, and the
    // level is stored before the scene loads. Player stats and the initialised flags are static
    // and would outlive the runtime, so they are put back by hand. After 100 frames a current
    // level must exist.
    void BootAt(int playerLevel) {
        app->ResetRuntime();
        engine::Preferences::SetInt("PlayerLevel", playerLevel);
        Models::PlayerData::Stats() = Models::PlayerData::DefaultStats();
        Controllers::GameController::SetIsInitialized(false);
        KestroGM::KesGmControllerBase::SetIsInitialized(false);
        KestroAnalytics::KesAnalyticsController::ResetFirstLevelCompleted();
        ASSERT_TRUE(engine::Resources::LoadSceneFile("Scenes/Game"));
        Frames(100);
        ASSERT_NE(Controllers::InGameController::Instance()->CurrentLevel(), nullptr);
    }

    fs::path dir;
};

TEST_F(ScreenShapesWindowTest, TextsStayInTheirPanelsAndLabelsApartAtEveryShape) {
    // The first boot only serves to get at the controller's list of levels; the crowded level is
    // booted anew at each size.
    BootAt(1);
    int crowded = MostCrowdedPlayerLevel(Controllers::InGameController::Instance()->Levels());
    // The shapes go from a tall 9:20 (1440x3200) through 3:4 (768x1024) to a wide 16:9, with 9:16
    // and 16:9 each in a small window or larger one where the layout has to scale.
    const struct { int w, h; } sizes[] = {{540, 960}, {1440, 3200}, {768, 1024}, {960, 540}, {1920, 1080}};
    for (auto size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        SDL_SetWindowSize(app->Window(), size.w, size.h);
        Frames(2);
        ASSERT_EQ(engine::Screen::Width(), size.w) << "the window took its new size";
        ASSERT_EQ(engine::Screen::Height(), size.h);
        BootAt(crowded);
        Frames(2);
        Rect screen{0, 0, float(size.w), float(size.h)};

        int texts = 0;
        for (engine::Text* text : app->runtime().scene().FindAllActive<engine::Text>()) {
            if (text->Name().find("(label") != std::string::npos) continue;  // the labels are checked below
            SCOPED_TRACE(text->Name() + ": " + text->GetText());
            Rect r = text->rectTransform().ScreenRect();
            EXPECT_TRUE(Inside(r, screen)) << "on the screen";
            float scale = text->canvas() ? text->canvas()->ScaleFactor() : 1;
            // The rendered width is per unit of font size, and the canvas scale turns it into
            // screen pixels: a width of 10 at font size 30 and scale 2 needs 600 pixels. The extra
            // 1 allows for rounding.
            EXPECT_LE(text->RenderedWidth() * text->FontSize() * scale, r.width + 1) << "inside its panel";
            ++texts;
        }
        EXPECT_GE(texts, 3) << "the level, the count of enemies and the hint";

        std::vector<Rect> plates;
        for (KestroUI::KesWorldLabel* label : KestroUI::KesWorldLabel::Active()) {
            Rect plate = label->PlateRect();
            // A label whose plate has no width takes no room on the screen and is left out of the
            // count below.
            if (plate.width <= 0) continue;
            SCOPED_TRACE(label->GetText());
            float scale = label->Element()->canvas()->ScaleFactor();
            // Plates are measured in canvas units, so the screen is divided by the scale: 1080
            // pixels at scale 2 are 540 units.
            EXPECT_TRUE(Inside(plate, {0, 0, size.w / scale, size.h / scale})) << "on the screen";
            // Comparing each plate with those already accepted covers every pair once.
            for (const Rect& other : plates) EXPECT_FALSE(KestroUI::Intersect(plate, other));
            plates.push_back(plate);
        }
        EXPECT_GE(plates.size(), 4u) << "the player's and most enemies' labels show at the start";
    }
}

TEST_F(ScreenShapesWindowTest, TheGameOverPanelFitsEveryShapeWonAndLost) {
    BootAt(1);
    const struct { int w, h; } sizes[] = {{540, 960}, {1440, 3200}, {768, 1024}, {960, 540}, {1920, 1080}};
    for (auto size : sizes)
        for (bool won : {true, false}) {
            SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + (won ? " won" : " lost"));
            SDL_SetWindowSize(app->Window(), size.w, size.h);
            Frames(2);
            ASSERT_EQ(engine::Screen::Width(), size.w);
            // Booting again for each outcome keeps the panel of the previous round out of this
            // one.
            BootAt(1);
            KestroNavigation::Nav::Panel()->ChangePanel(
                std::make_shared<UI::GameOverPanelParams>(won, 150, [] {}));
            Frames(60);  // dropped in and popped up
            auto* panel = app->runtime().scene().FindFirstActive<UI::GameOverPanel>();
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(panel->IsClaimable());
            Rect screen{0, 0, float(size.w), float(size.h)};
            Rect claim = panel->ClaimButton()->GetComponent<engine::RectTransform>()->ScreenRect();
            EXPECT_TRUE(Inside(claim, screen)) << "the claim button on the screen";

            std::vector<std::pair<std::string, Rect>> texts;
            for (engine::Text* text : panel->gameObject().GetComponentsInChildren<engine::Text>(false)) {
                // An empty text shows nothing, so its rectangle may lie anywhere.
                if (text->GetText().empty()) continue;
                SCOPED_TRACE(text->Name() + ": " + text->GetText());
                Rect r = text->rectTransform().ScreenRect();
                EXPECT_TRUE(Inside(r, screen)) << "on the screen";
                float scale = text->canvas() ? text->canvas()->ScaleFactor() : 1;
                EXPECT_LE(text->RenderedWidth() * text->FontSize() * scale, r.width + 1)
                    << "inside its panel";
                // The button's own caption lies on the button by design. It is checked against the
                // screen and its rectangle, but not against the button, and it stays out of the
                // list the other texts are compared with.
                bool onTheButton = text->transform().IsChildOf(&panel->ClaimButton()->transform());
                if (onTheButton) continue;
                EXPECT_FALSE(KestroUI::Intersect(r, claim)) << "clear of the claim button";
                for (const auto& [name, other] : texts)
                    EXPECT_FALSE(KestroUI::Intersect(r, other)) << "clear of " << name;
                // Added only after its checks, so a text is not compared with itself.
                texts.emplace_back(text->Name(), r);
            }
            EXPECT_GE(texts.size(), 3u) << "the message, the reward and the coin counter";
        }
}

}  // namespace
