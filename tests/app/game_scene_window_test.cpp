// The shipped game scene booted in a real window: what the player sees while it loads, once a level is up
// and at the end of a level, and a tap on a button of the scene going through SDL's pointer path.
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/game_scene_fixture.h"
#include "app/pointer_script.h"
#include "engine/prefs/preferences.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "framework/navigation/nav.h"
#include "game/characters/match_controller.h"
#include "game/characters/player_controller.h"
#include "game/data/player_data.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/game_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/game_components.h"
#include "game/input/input_controller.h"
#include "game/input/tutorial_base.h"
#include "game/input/tutorial_controller.h"
#include "game/level_objects/base_interactable_behaviour.h"
#include "game/level_objects/spawn_controller.h"
#include "game/ui/common_ui_controller.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/in_game_panel.h"
#include "game/ui/indicator_behaviour.h"
#include "game/ui/loading_panel.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace Game::Scripts;
using engine::Color;
using engine::GameObject;
using engine::Rect;
using window_testing::Capture;

namespace {

// The shipped scene is booted, driven by real mouse events, scripted pointer lines or direct
// calls, and judged both by its objects' state and by counting pixels in captures. Near, White and
// Golden are the colour tests that CountIn applies inside a rectangle, often one taken from a live
// interface element. Tests that boot the scene more than once must reset the runtime, the player's
// stats and the initialised flags before each boot. Waits are given in frames, sixty to the
// second, so the expected moments follow from frame counts.
bool Near(int r, int g, int b, const char* hex, int tolerance = 3) {
    Color c;
    Color::FromHex(hex, c);
    // The colour is rounded back to 0..255 before comparing: 8F becomes 143, so with the default
    // tolerance a channel of 140 to 146 matches.
    auto close = [&](int v, float f) { return std::abs(v - int(f * 255.0f + 0.5f)) <= tolerance; };
    return close(r, c.r) && close(g, c.g) && close(b, c.b);
}

bool White(int r, int g, int b) {
    // All three channels must be bright, so the sky #8FD3FF fails on its red, 143.
    return r > 225 && g > 225 && b > 225;
}

Rect ScreenRectOf(const engine::Component& c) {
    // The component must sit on an object with a RectTransform, as the pointer is used unchecked.
    // The rectangle counts from the bottom left, like the regions given to CountIn.
    return c.GetComponent<engine::RectTransform>()->ScreenRect();
}

using window_testing::GameSceneWindowTest;

TEST_F(GameSceneWindowTest, EachLevelShowsItsPlatformUnderItsOwnSkyWithTheLevelLabel) {
    struct Case {
        int playerLevel;
        const char* sky;
        const char* label;
    } cases[] = {{1, "#8FD3FF", "LEVEL 1"}, {2, "#FFB7A1", "LEVEL 2"}, {13, "#8FD3FF", "LEVEL 13"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The old runtime goes first because its quit saves into the store; a level number written
        // before that could be overwritten by the save.
        app->ResetRuntime();
        engine::Preferences::SetInt("PlayerLevel", c.playerLevel);
        // Stats and flags outlive the runtime, so they are put back by hand; otherwise the second
        // boot would start from the first one's state.
        Models::PlayerData::Stats() = Models::PlayerData::DefaultStats();
        Controllers::GameController::SetIsInitialized(false);
        KestroGM::KesGmControllerBase::SetIsInitialized(false);
        BootToLevel();
        const Capture& shot = Shot();
        // The regions below are fixed pixel positions and hold only for this size.
        ASSERT_EQ(shot.width, 540);
        ASSERT_EQ(shot.height, 960);

        EXPECT_GT(DistinctColours(shot, 5), 20u) << "sky, the lit platform and its sides, the label";
        auto sky = [&](int r, int g, int b) { return Near(r, g, b, c.sky); };
        // All 40 x 40 = 1600 pixels must match, so even one pixel of something else in the corner
        // fails.
        EXPECT_EQ(CountIn(shot, {0, 900, 40, 40}, sky), 1600) << "the top corner is the level's sky";
        EXPECT_EQ(CountIn(shot, {250, 460, 40, 40}, sky), 0) << "the platform fills the middle";

        auto* panel = Find<UI::InGamePanel>();
        ASSERT_NE(panel, nullptr) << "the in-game panel is open";
        ASSERT_NE(panel->LevelText(), nullptr);
        EXPECT_EQ(panel->LevelText()->GetText(), c.label);
        Rect label = ScreenRectOf(*panel->LevelText());
        EXPECT_GT(CountIn(shot, label, White), 300) << "the label's white letters";
        // The count of enemies left sits under the level's pill, a little apart from it.
        Rect below{label.x, label.y - 12, label.width, 12};
        // Heights grow upwards, so the strip of 12 pixels begins at the label's lower edge minus
        // 12 and ends where the label starts.
        EXPECT_EQ(CountIn(shot, below, White), 0) << "nothing of the label spills below it";
    }
}

TEST_F(GameSceneWindowTest, TheLoadingPanelShowsItsTextsUntilTheFadeCoversEverything) {
    Boot();
    // Captured before the test runs any frames of its own, while the loading panel is still up.
    const Capture& first = Shot();
    auto* loading = Find<UI::LoadingPanel>();
    ASSERT_NE(loading, nullptr) << "the loading panel is open while the game boots";
    auto* panelImage = loading->GetComponent<engine::Image>();
    ASSERT_NE(panelImage, nullptr);
    int texts = 0;
    for (engine::Text* text : loading->gameObject().GetComponentsInChildren<engine::Text>()) {
        SCOPED_TRACE(text->GetText());
        if (text->Name() == "TitleShadow") continue;  // the dark copy under the title
        ++texts;
        Rect r = ScreenRectOf(*text);
        EXPECT_GT(CountIn(first, r, [](int red, int g, int b) { return red > 200 && g > 200 && b > 180; }),
                  150)
            << "light letters on the panel's colour";
    }
    EXPECT_EQ(texts, 2) << "the title and the loading line";

    // The cross-fade lies over every panel. It is dark, so the white title still reads while the fade
    // half covers the panel; once it is opaque nothing of the panel shows through.
    auto* fade = Behaviours::CrossfadeBehaviour::Instance();
    auto* fadeImage = fade->GetComponent<engine::Image>();
    // The fade starts once the boot gate opens (offline: about one fixed step in).
    auto coveredTo = [&](float alpha) {
        // The alpha alone would not do: the fade's object can be inactive, as it is once the fade
        // has lifted, while its image still holds a colour.
        return fade->gameObject().ActiveInHierarchy() && fadeImage->GetColor().a >= alpha;
    };
    // Stepping one frame at a time stops at the first frame that is dark enough, so the panel is
    // caught half covered. The cap of 120 frames, two seconds, turns a fade that never comes into
    // a failure instead of a hang.
    for (int i = 0; i < 120 && !coveredTo(0.5f); ++i) Frames(1);
    ASSERT_TRUE(coveredTo(0.5f));
    const Capture& half = Shot();
    auto* title = loading->gameObject().transform().Find("TitleText")->GetComponent<engine::Text>();
    // The threshold is lower than for the first capture: white under a half-opaque #2A1F4E has a
    // green of about (255 + 31) / 2 = 143, which still passes 120.
    EXPECT_GT(CountIn(half, ScreenRectOf(*title),
                      [](int r, int g, int b) { return r > 120 && g > 120 && b > 120; }),
              150)
        << "the title stays light on the darkening panel";
    for (int i = 0; i < 120 && !coveredTo(0.95f); ++i) Frames(1);
    ASSERT_TRUE(coveredTo(0.95f));
    const Capture& covered = Shot();
    // Every pixel of the window must match. The wait can end at an alpha of 0.95, just short of
    // opaque, hence a tolerance wider than the default.
    EXPECT_EQ(
        CountIn(covered, {0, 0, 540, 960}, [](int r, int g, int b) { return Near(r, g, b, "#2A1F4E", 6); }),
        540 * 960);
}

/// Yellow of the emoji faces and gold of the coins.
bool Golden(int r, int g, int b) {
    // The low blue is what sets gold apart: the sky #FFB7A1 passes on red 255 and green 183 but
    // fails on blue 161.
    return r > 220 && g > 140 && g < 215 && b < 90;
}

/// Keeps a picture of the run when BUMPA_SCREENSHOT_DIR names a folder (to look at the panel by eye).
void Keep(const Capture& shot, const std::string& name) {
    if (const char* folder = getenv("BUMPA_SCREENSHOT_DIR"))
        bumpa::window::WritePng((fs::path(folder) / (name + ".png")).string(), shot);
}

TEST_F(GameSceneWindowTest, TheGameOverPanelShowsTheOutcomeAndSendsTheCoinsToTheCounter) {
    for (bool success : {true, false}) {
        SCOPED_TRACE(success ? "won" : "lost");
        app->ResetRuntime();
        Models::PlayerData::Stats() = Models::PlayerData::DefaultStats();
        Controllers::GameController::SetIsInitialized(false);
        KestroGM::KesGmControllerBase::SetIsInitialized(false);
        // Starting from zero lets the balance after the claim be compared with the reward
        // directly.
        engine::Preferences::SetInt("CurrencyAmount", 0);
        BootToLevel();
        Controllers::TutorialController::Instance()->StopActiveTutorial();
        Frames(1);
        // The cast is unchecked and relies on BootToLevel having asserted that a level exists and
        // on this scene's levels being of this type.
        auto* level = static_cast<Behaviours::BumpaLevelBehaviour*>(
            Controllers::InGameController::Instance()->CurrentLevel());
        // Ends the match outright with the wanted outcome, so neither case depends on how a fight
        // would go.
        level->MatchController()->CompleteMatch(success);
        // The 185 frames are the 180 of the two waits and five to spare: enough for the panel to
        // exist, too few for it to accept a claim. The 45 after them cover the pop-up.
        Frames(185);  // 2 s of real time, then 1 s of game time
        auto* panel = Find<UI::GameOverPanel>();
        ASSERT_NE(panel, nullptr) << "the game-over panel is open";
        EXPECT_FALSE(panel->IsClaimable()) << "not before the pop-up";
        Frames(45);
        ASSERT_TRUE(panel->IsClaimable());
        // Read from the panel rather than written here, so the label and the credited amount are
        // checked against the same number.
        int reward = panel->CurrentParams()->EarnedCoin;
        EXPECT_EQ(panel->LevelCompleteMessage()->GetText(), success ? "LEVEL 1\nCOMPLETED!" : "TRY\nAGAIN");
        EXPECT_EQ(panel->EarnedAmountText()->GetText(), "+" + std::to_string(reward));
        EXPECT_EQ(panel->EmojiBackground()->ActiveSelf(), success) << "the rays turn only on success";

        const Capture& shot = Shot();
        Keep(shot, success ? "game-over-won" : "game-over-lost");
        EXPECT_GT(CountIn(shot, ScreenRectOf(*panel->LevelCompleteMessage()), White), 600);
        EXPECT_GT(CountIn(shot, ScreenRectOf(*panel->EmojiImage()), Golden), 2000) << "the emoji's face";
        auto dark = [](int r, int g, int b) { return r < 110 && g < 110 && b < 140; };
        EXPECT_GT(CountIn(shot, ScreenRectOf(*panel->EarnedAmountText()), dark), 300)
            << "the reward's digits";
        // The emoji and the coins already on show are golden too, so the burst is measured as an
        // increase over this count.
        int goldBefore = CountIn(shot, {0, 0, 540, 960}, Golden);

        int ended = 0;
        // A matching outcome adds 1 and a wrong one 100, so a total of 1 means exactly one correct
        // event; a repeat would give 2. The listener refers to locals of this pass and is removed
        // before they go.
        auto token = Controllers::InGameController::GameEnded.Add(
            [&](bool won) { ended += won == success ? 1 : 100; });
        Rect button = ScreenRectOf(*panel->ClaimButton());
        // Sixty pixels above the button's upper edge, since y grows upwards.
        engine::Vector2 beside{button.x + button.width * 0.5f, button.y + button.height + 60};
        PushMouse(SDL_MOUSEBUTTONDOWN, beside);
        Frames(1);
        PushMouse(SDL_MOUSEBUTTONUP, beside);
        Frames(1);
        EXPECT_TRUE(panel->IsClaimable()) << "a tap beside the button claims nothing";

        PushMouse(SDL_MOUSEBUTTONDOWN, button.Center());
        Frames(1);
        PushMouse(SDL_MOUSEBUTTONUP, button.Center());
        Frames(1);
        EXPECT_FALSE(panel->IsClaimable());
        EXPECT_FALSE(panel->ClaimButton()->gameObject().ActiveSelf()) << "the claim button goes once used";
        Frames(88);  // about 1.5 s after the claim: every coin is in the air, none has arrived
        const Capture& burst = Shot();
        if (success) Keep(burst, "game-over-coin-burst");
        // With the balance still zero while the coins fly, a credit made at the moment of the
        // claim would be caught.
        EXPECT_EQ(Models::PlayerData::Instance().CurrencyAmount(), 0) << "credited at the first arrival";
        EXPECT_GT(CountIn(burst, {0, 0, 540, 960}, Golden), goldBefore + 2000) << "the coins in flight";
        Frames(40);
        EXPECT_EQ(Models::PlayerData::Instance().CurrencyAmount(), reward);
        // The full reward is in, but the level has not been reported as ended: that comes later,
        // within the next 90 frames.
        EXPECT_EQ(ended, 0);
        Frames(90);
        EXPECT_EQ(ended, 1) << "one second after the last coin";
        Controllers::InGameController::GameEnded.Remove(token);
    }
}

TEST_F(GameSceneWindowTest, TheCommonOverlaysAndTheUpdatePopupDrawTheirCardsOverTheDarkening) {
    BootToLevel();
    const Capture& before = Shot();
    // The pixels are copied, so the comparison does not depend on what later captures do with the
    // object Shot returned.
    std::vector<uint8_t> level = before.rgba;
    engine::GameObject* canvas = app->runtime().scene().FindRoot("Canvas");
    ASSERT_NE(canvas, nullptr);
    engine::Transform* blacken = canvas->transform().Find("Popups/Blacken");
    ASSERT_NE(blacken, nullptr);
    // One darkening object serves the overlays and the popup alike, so it is checked in each round
    // and once more after the last has closed.
    engine::GameObject* darkening = &blacken->gameObject();
    using Game::KestroTemplates::UI::Common::Scripts::CommonUiController;
    for (const char* type : {"IDFAAuthorizationOverlay", "NoInternetOverlay", "ConsentOverlay",
                             "AdsNotReadyOverlay", "LoadingOverlay", "UpdateRequiredPopup"}) {
        SCOPED_TRACE(type);
        // The popup has a manager of its own, so this flag decides how the panel is opened, which
        // manager is asked about it and how it is closed.
        bool popup = std::string(type) == "UpdateRequiredPopup";
        if (popup)
            CommonUiController::OnUpdateRequired();
        else if (std::string(type) == "IDFAAuthorizationOverlay")
            CommonUiController::OnIDFACustomUiAuthorizationInitiated(true, true);
        else
            KestroNavigation::Nav::Overlay()->Open(type);
        Frames(30);
        KestroNavigation::Models::ContentManagerBase* manager =
            popup ? static_cast<KestroNavigation::Models::ContentManagerBase*>(KestroNavigation::Nav::Popup())
                  : KestroNavigation::Nav::Overlay();
        // Checked before ActiveView is used, so the card that is measured belongs to the type
        // under test and not to one left from the round before.
        ASSERT_TRUE(manager->CompareActiveContentType(type));
        EXPECT_TRUE(darkening->ActiveSelf()) << "the darkening is behind it";
        const Capture& shot = Shot();
        Keep(shot, std::string("overlay-") + type);
        engine::Transform* card = manager->ActiveView->transform().Find("Card");
        ASSERT_NE(card, nullptr);
        Rect r = card->GetComponent<engine::RectTransform>()->ScreenRect();
        // Texts and buttons may cover up to seven tenths of the card: one of 400 x 300 needs more
        // than 36,000 white pixels.
        EXPECT_GT(CountIn(shot, r, White), int(r.width * r.height * 0.3f)) << "a white card";
        // Beside the card the level shows through, darker than it was.
        int x = 10, y = 10;
        // Rows are stored from the top while y counts from the bottom: at 540 x 960 the point (10,
        // 10) is in row 949, so its bytes begin at (949 * 540 + 10) * 4.
        const uint8_t* now = &shot.rgba[(size_t(shot.height - 1 - y) * size_t(shot.width) + size_t(x)) * 4];
        const uint8_t* was = &level[(size_t(before.height - 1 - y) * size_t(before.width) + size_t(x)) * 4];
        EXPECT_LT(now[0] + now[1] + now[2], was[0] + was[1] + was[2]);
        if (popup)
            KestroNavigation::Nav::Popup()->CloseNow();
        else
            KestroNavigation::Nav::Overlay()->Close();
        // Half a second for the panel to leave, so that the next one does not open over it.
        Frames(30);
    }
    EXPECT_FALSE(darkening->ActiveSelf()) << "nothing shown, nothing darkened";
}

TEST_F(GameSceneWindowTest, EveryItemTemplateDrawsOnThePlatform) {
    BootToLevel();
    const Capture& empty = Shot();
    // One picture of the empty platform is the baseline for all five items, so each must be gone
    // before the next is captured.
    std::vector<uint8_t> before = empty.rgba;
    for (const char* name : {"Hamburger", "Pizza", "Broccoli", "Carrot", "Wall"}) {
        SCOPED_TRACE(name);
        auto* original =
            engine::Resources::Load<LevelObjects::BaseInteractableBehaviour>(std::string("Items/") + name);
        ASSERT_NE(original, nullptr);
        // A copy is placed and later destroyed; the loaded template itself is left as it was.
        GameObject* item = engine::Instantiate(original->gameObject());
        item->transform().SetPosition({0, 0, 0});
        item->transform().SetLocalScale({2, 2, 2});  // large enough to count on
        const Capture& shot = Shot();
        int changed = 0;
        // A pixel counts as changed when its red, green and blue differences add up to more than
        // 30: 12 + 10 + 9 does, 10 + 10 + 10 does not. The fourth byte is ignored.
        for (size_t i = 0; i < shot.rgba.size(); i += 4)
            changed += std::abs(int(shot.rgba[i]) - int(before[i])) +
                                   std::abs(int(shot.rgba[i + 1]) - int(before[i + 1])) +
                                   std::abs(int(shot.rgba[i + 2]) - int(before[i + 2])) >
                               30
                           ? 1
                           : 0;
        EXPECT_GT(changed, 400) << "the item and its shadow stand out from the platform";
        engine::Destroy(item);
        // A frame runs after the destroy, so the old item does not add to the next one's count.
        Frames(1);
    }
}

}  // namespace

TEST_F(GameSceneWindowTest, AScriptedDragThroughTheFingersPathStartsTheMatch) {
    BootToLevel();
    auto* tutorials = Controllers::TutorialController::Instance();
    ASSERT_TRUE(tutorials->IsActive()) << "the drag hint is shown";
    auto* level = static_cast<Behaviours::BumpaLevelBehaviour*>(
        Controllers::InGameController::Instance()->CurrentLevel());
    app::PointerScript script;
    std::string error;
    // Two gestures share one script. Frames 1 to 5 press and lift at one point, and frames 10 to
    // 14 press and move 60 pixels up the window, where y counts from the top, without lifting.
    ASSERT_TRUE(
        script.Parse("{\"frame\": 1, \"type\": \"down\", \"x\": 270, \"y\": 700}\n"
                     "{\"frame\": 5, \"type\": \"up\", \"x\": 270, \"y\": 700}\n"
                     "{\"frame\": 10, \"type\": \"down\", \"x\": 270, \"y\": 700}\n"
                     "{\"frame\": 12, \"type\": \"drag\", \"x\": 270, \"y\": 680}\n"
                     "{\"frame\": 14, \"type\": \"drag\", \"x\": 270, \"y\": 640}\n",
                     "drag", error))
        << error;
    auto play = [&](int from, int to) {
        for (int f = from; f <= to; ++f) {
            // The events are queued before the frame runs, so that same frame handles them. Frame
            // numbers are the caller's, which lets a test stop between gestures and carry on.
            script.Feed(f, [this](float x, float y) { return app->WindowToScreen(x, y); });
            Frames(1);
        }
    };
    play(1, 9);
    EXPECT_TRUE(tutorials->IsActive()) << "a tap is no drag";
    EXPECT_FALSE(level->MatchController()->IsStarted());
    play(10, 16);
    // A null active tutorial passes as well, since the cast of null is null; only a drag hint
    // still showing fails.
    EXPECT_EQ(dynamic_cast<Tutorials::DragTutorial*>(tutorials->ActiveTutorial()), nullptr)
        << "the drag hint is done (the jump hint may follow at once)";
    EXPECT_TRUE(level->MatchController()->IsStarted());
    auto* input = Controllers::InputController::Instance();
    EXPECT_TRUE(input->JoyStickActive()) << "the stick shows from the first drag on";
    // The script has no lift after the drag, so the stick is still held when its direction is
    // read. Up is a smaller y in the window but a positive one here.
    EXPECT_GT(input->Joystick()->Direction().y, 0.3f) << "a drag up the window pushes the stick up";
}

TEST_F(GameSceneWindowTest, ADragThenAReleaseWithAnEnemyInRangeCostsTheEnemyALevel) {
    BootToLevel();
    auto* level = static_cast<Behaviours::BumpaLevelBehaviour*>(
        Controllers::InGameController::Instance()->CurrentLevel());
    auto* match = level->MatchController();
    auto* player = match->Player();
    ASSERT_NE(player, nullptr);
    ASSERT_FALSE(match->Enemies().empty());
    Characters::CharacterController* enemy = match->Enemies().front().Get();
    app::PointerScript script;
    std::string error;
    // A drag up the window: the player runs forward; the finger stays down.
    std::string text = "{\"frame\": 1, \"type\": \"down\", \"x\": 270, \"y\": 760}\n";
    // Twenty moves of 4 pixels take the finger from 760 to 680 by frame 21. No events follow, so
    // for the rest of the 40 frames the stick is simply held.
    for (int i = 1; i <= 20; ++i)
        text += "{\"frame\": " + std::to_string(1 + i) +
                ", \"type\": \"drag\", \"x\": 270, \"y\": " + std::to_string(760 - 4 * i) + "}\n";
    ASSERT_TRUE(script.Parse(text, "drag", error)) << error;
    auto play = [&](int from, int to) {
        for (int f = from; f <= to; ++f) {
            script.Feed(f, [this](float x, float y) { return app->WindowToScreen(x, y); });
            Frames(1);
        }
    };
    play(1, 40);
    ASSERT_TRUE(match->IsStarted());
    EXPECT_EQ(player->State(), Characters::CharState::Moving) << "the stick runs the player";

    // The enemy runs in place just ahead of the player, both at level 2, with no food left to change
    // either of them while the jump plays out at the window's pace.
    if (auto* spawner = LevelObjects::SpawnController::Instance())
        for (auto* item : spawner->GetInteractables(true)) item->gameObject().SetActive(false);
    // From level 0 whatever the level starts the enemy at.
    player->ResetUpgrades();
    // Both fighters restart from zero and rise twice, which gives the equal levels the landing
    // rule is tested on.
    enemy->ResetUpgrades();
    for (int i = 0; i < 2; ++i) {
        player->Upgrade();
        enemy->Upgrade();
    }
    // Placed by the player's own facing, three units ahead, after the run has turned the player; a
    // fixed position could end up out of range.
    enemy->transform().SetPosition(player->transform().Position() + player->transform().Forward() * 3.0f);
    // The script has nothing left for these frames: they give the player time to pick its target
    // while the finger is still down.
    play(41, 50);
    auto* controller = dynamic_cast<Characters::PlayerController*>(player);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->CurrentTarget(), enemy) << "the ring locks on the enemy";
    EXPECT_TRUE(controller->Indicator()->IsLocked());

    // A new script lets the frame numbers begin at 1 again. The lift is at 680, where the drag
    // ended, so it adds no movement of its own.
    script = {};
    ASSERT_TRUE(script.Parse("{\"frame\": 1, \"type\": \"up\", \"x\": 270, \"y\": 680}\n", "up", error));
    play(1, 1);
    // One frame is enough: lifting the finger with a target locked turns running into a jump.
    EXPECT_EQ(player->State(), Characters::CharState::Jumping);
    Frames(150);  // turn, arc, seat, squash, result
    // The enemy drops from 2 to 1 and stays in the match, while the player keeps level 2.
    EXPECT_EQ(enemy->Level(), 1) << "an equal landing costs the enemy a level";
    EXPECT_FALSE(enemy->IsEliminated());
    EXPECT_EQ(player->Level(), 2);
}
