/*
 * Tests the game's panels and their moving parts on small hierarchies built from JSON text instead
 * of the full scene. Most tests open the game-over panel, step the clock through its drop, pop-up,
 * count-down and coin flight, and look at texts, scales and the player's balance just before and
 * just after each expected moment. The balance links the parts: the claim credits it when a coin
 * arrives, and the counter follows it. The remaining tests cover a burst of one coin, the level
 * text and the landscape layout.
 */
#include "game/ui/game_over_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/screen.h"
#include "engine/resources/object_file.h"
#include "engine/scene/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "game/data/player_data.h"
#include "game/flow/game_controller.h"
#include "game/game_components.h"
#include "game/hud/currency_element.h"
#include "game/ui/in_game_panel.h"
#include "game/ui/landscape_layout.h"
#include "game/ui/moving_coin_animator.h"
#include "plugins/stats/player_stats.h"
#include "support/prefs_fixture.h"

using namespace Game::Scripts;
using engine::GameObject;

namespace {

// Prepares only what the panels need: stats at their defaults and the registered components, which
// have to be known before a hierarchy naming them is built.
class GameUiTest : public testing_support::PrefsRuntimeTest {
protected:
    void SetUp() override {
        PrefsRuntimeTest::SetUp();
        Models::PlayerData::Stats() = Models::PlayerData::DefaultStats();
        Plugins::OrvStats::PlayerStats::Initialize(Models::PlayerData::Stats());
        RegisterGameComponents();
    }
    /// A hierarchy built from data the way the scene file builds it.
    GameObject* Build(const std::string& text) {
        engine::ObjectFile file("ui.json");
        GameObject* root = file.BuildTemplate(nlohmann::json::parse(text), nullptr, "Root");
        // Each building error fails the test but does not stop it, so callers still check the
        // returned root before using it.
        for (auto& e : file.Errors()) ADD_FAILURE() << e;
        return root;
    }
    Models::PlayerData& Data() { return Models::PlayerData::Instance(); }
};

// The panel with the elements it drives: a top area, a counter, an emoji, a message, the reward group
// and a burst of three coins flying to the counter.
constexpr const char* kPanel =
    R"({"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
 "children": [{"name": "GameOverPanel", "active": false, "components": [
   {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
   {"type": "GameOverPanel", "fields": {"_victoryEmoji": "emoji/victory.png", "_defeatEmoji": "emoji/defeat.png",
     "_topArea": "GameOverPanel/Top", "_currencyElement": "GameOverPanel/Counter",
     "_emojiArea": "GameOverPanel/Top/Emoji", "_levelCompleteMessage": "GameOverPanel/Top/Message",
     "_emojiBackground": "GameOverPanel/Top/Emoji/Rays", "_emojiImage": "GameOverPanel/Top/Emoji/Face",
     "_movingCoin": "GameOverPanel/Burst", "_multipliedAmountText": "GameOverPanel/Short",
     "_uiGroupWithNoAd": {"EarnedAmountArea": "GameOverPanel/Reward/Area", "GroupMainObject": "GameOverPanel/Reward",
       "ClaimButton": "GameOverPanel/Reward/Claim", "EarnedAmountText": "GameOverPanel/Reward/Area/Amount"}}}],
  "children": [
   {"name": "Top", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [0, 225]}}], "children": [
     {"name": "Emoji", "active": false, "components": [{"type": "RectTransform"}], "children": [
       {"name": "Rays", "components": [{"type": "Image"}]}, {"name": "Face", "components": [{"type": "Image"}]}]},
     {"name": "Message", "components": [{"type": "Text"}]}]},
   {"name": "Counter", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [300, 800]}},
       {"type": "CurrencyElement", "fields": {"_currencyText": "GameOverPanel/Counter/Bar/Text",
         "_coinContainer": "GameOverPanel/Counter/Bar", "_tweenLeftParent": "GameOverPanel/Counter/Left",
         "_tweenRightParent": "GameOverPanel/Counter/Right"}}], "children": [
     {"name": "Left", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [-300, 0]}}]},
     {"name": "Right", "components": [{"type": "RectTransform"}]},
     {"name": "Bar", "components": [{"type": "RectTransform"}], "children": [
       {"name": "Icon", "components": [{"type": "RectTransform"}]},
       {"name": "Text", "components": [{"type": "Text"}]}]}]},
   {"name": "Short", "components": [{"type": "Text"}]},
   {"name": "Reward", "active": false, "components": [{"type": "RectTransform"}], "children": [
     {"name": "Area", "components": [{"type": "RectTransform"}], "children": [
       {"name": "Amount", "components": [{"type": "Text"}]}]},
     {"name": "Claim", "components": [{"type": "Image"}, {"type": "Button"}]}]},
   {"name": "Burst", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [0, -200]}},
       {"type": "MovingCoinAnimator", "fields": {"_coins": ["GameOverPanel/Burst/C0", "GameOverPanel/Burst/C1",
         "GameOverPanel/Burst/C2"], "_targetPosition": "GameOverPanel/Counter/Bar/Icon"}}], "children": [
     {"name": "C0", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
     {"name": "C1", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
     {"name": "C2", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]}]})";

class GameOverPanelTest : public GameUiTest {
protected:
    void SetUp() override {
        GameUiTest::SetUp();
        root = Build(kPanel);
        ASSERT_NE(root, nullptr);
        // The path is relative to the canvas at the root, and the panel is found although it
        // starts inactive.
        panel = root->transform().Find("GameOverPanel")->GetComponent<UI::GameOverPanel>();
        counter = root->transform().Find("GameOverPanel/Counter")->GetComponent<UI::CurrencyElement>();
    }
    // Hands back the parameters shared with the panel, so a test can read the reward the panel
    // itself chose when -1 was passed. Each report of the panel adds one to completed.
    std::shared_ptr<UI::GameOverPanelParams> Open(bool success, int coins) {
        auto params = std::make_shared<UI::GameOverPanelParams>(success, coins, [this] { ++completed; });
        panel->OpenPanel(params);
        return params;
    }
    // The shown text, which lags behind the balance while the counter is still counting.
    std::string CounterText() const { return counter->CurrencyText()->GetText(); }

    GameObject* root = nullptr;
    UI::GameOverPanel* panel = nullptr;
    UI::CurrencyElement* counter = nullptr;
    int completed = 0;
};

TEST_F(GameOverPanelTest, TheClaimCountsDownFliesTheCoinsCreditsOnceAndReportsASecondAfterTheLast) {
    Data().SetPlayerLevel(7);
    Data().SetCurrencyAmount(40);
    int raised = 0;
    // Subscribed after the balance was set to 40, so only changes made by the claim are counted.
    Models::PlayerData::Stats().At("CurrencyAmount").Changed.Add([&] { ++raised; });
    Open(true, 150);
    EXPECT_EQ(panel->LevelCompleteMessage()->GetText(), "LEVEL 7\nCOMPLETED!");
    EXPECT_EQ(panel->EarnedAmountText()->GetText(), "+150");
    EXPECT_EQ(panel->MultipliedAmountText()->GetText(), "150");
    EXPECT_EQ(panel->EmojiImage()->GetSprite().name, "emoji/victory.png");
    EXPECT_TRUE(panel->EmojiBackground()->ActiveSelf());

    // The drop (0.35 s) and the pop-up (0.2 s) come before the claim button works.
    StepSeconds(0.5);
    EXPECT_FALSE(panel->IsClaimable());
    // 0.5 s is still short of the 0.55 s that the drop and the pop-up take together, so this click
    // must have no effect.
    panel->OnClaimButtonClicked();
    EXPECT_EQ(panel->EarnedAmountText()->GetText(), "+150") << "refused before the pop-up ended";
    StepSeconds(0.1);
    ASSERT_TRUE(panel->IsClaimable());
    EXPECT_FLOAT_EQ(panel->TopArea()->AnchoredPosition().y, 0);
    for (auto& e : panel->ShrinkedElements()) EXPECT_FLOAT_EQ(e->LocalScale().x, 1.0f);
    EXPECT_EQ(CounterText(), "40");

    panel->OnClaimButtonClicked();
    // Must not start a second claim; the single credit and the single report at the end prove it.
    panel->OnClaimButtonClicked();  // a second quick tap
    EXPECT_FALSE(panel->ClaimButton()->gameObject().ActiveSelf());
    // At half speed the next 0.5 s is only 0.25 s of game time, which shows which parts run on
    // which clock: the count-down in real time, the coins in game time.
    clock().SetTimeScale(0.5f);
    StepSeconds(0.5);
    int midway = std::stoi(panel->EarnedAmountText()->GetText());
    EXPECT_GT(midway, 0);
    // Halfway through its second an even count-down from 150 would show 75. Easing out is faster
    // at first, so less than 60 is left.
    EXPECT_LT(midway, 60) << "the count-down eases out and runs in real time";
    clock().SetTimeScale(1);
    StepSeconds(0.55);
    EXPECT_EQ(panel->EarnedAmountText()->GetText(), "0");

    // Three coins: the first arrives 1.75 s after the claim, the last 1.85 s after it.
    StepSeconds(0.55);  // 1.35 s of game time since the claim (0.25 + 0.55 + 0.55)
    EXPECT_EQ(Data().CurrencyAmount(), 40);
    for (auto& coin : panel->MovingCoin()->Coins()) EXPECT_TRUE(coin->ActiveSelf());
    // Brings the game time to 1.80 s since the claim, just past the first arrival at 1.75 s.
    StepSeconds(0.45);
    EXPECT_EQ(Data().CurrencyAmount(), 190) << "credited at the first arrival";
    EXPECT_FALSE(panel->MovingCoin()->Coins()[0]->ActiveSelf());
    // 2.70 s after the claim and so still short of the report at 2.85 s; the next 0.25 s passes
    // it.
    StepSeconds(0.9);
    EXPECT_EQ(completed, 0);
    StepSeconds(0.25);
    EXPECT_EQ(completed, 1) << "one second after the last coin (2.85 s)";
    EXPECT_EQ(Data().CurrencyAmount(), 190);
    EXPECT_EQ(raised, 1) << "the reward is credited exactly once";
    EXPECT_EQ(CounterText(), "190") << "the counter followed the credit";
}

TEST_F(GameOverPanelTest, ALostLevelPaysTooAndASecondOpeningPopsUpAgainWithoutASecondSetUp) {
    Open(true, 120);
    StepSeconds(0.7);
    // Closing has to undo the pop-up, with the elements shrunk to nothing and the top area raised
    // again, or the next opening would have nothing to animate.
    panel->ClosePanel();
    for (auto& e : panel->ShrinkedElements()) EXPECT_FLOAT_EQ(e->LocalScale().x, 0.0f);
    EXPECT_FLOAT_EQ(panel->TopArea()->AnchoredPosition().y, UI::GameOverPanel::TopAreaRaisedY);
    size_t elements = panel->ShrinkedElements().size();
    EXPECT_EQ(elements, 6u) << "the claim, the reward, the counter, the message, the emoji and its sunburst";

    // -1 leaves the reward to the panel, which writes it into the parameters: a multiple of ten
    // from 1000 to 1990.
    auto params = Open(false, -1);
    EXPECT_EQ(panel->ShrinkedElements().size(), elements) << "set up only once";
    EXPECT_EQ(panel->LevelCompleteMessage()->GetText(), "TRY\nAGAIN");
    EXPECT_FALSE(panel->EmojiBackground()->ActiveSelf());
    EXPECT_EQ(panel->EmojiImage()->GetSprite().name, "emoji/defeat.png");
    EXPECT_EQ(params->EarnedCoin % 10, 0);
    EXPECT_GE(params->EarnedCoin, 1000);
    EXPECT_LE(params->EarnedCoin, 1990);
    StepSeconds(0.6);
    EXPECT_TRUE(panel->IsClaimable()) << "popped up again";
    panel->OnClaimButtonClicked();
    StepSeconds(3.5);
    // The first opening was closed without a claim, so the balance holds the second reward alone
    // and only one report was made.
    EXPECT_EQ(Data().CurrencyAmount(), params->EarnedCoin);
    EXPECT_EQ(completed, 1);

    panel->ClosePanel();
    // The debug flag is static, so it is on only for the one call whose message is checked and is
    // then put back.
    KestroLog::KesLog::IsDebugModeOn = true;
    // The base parameter type carries no result or reward, so the panel has nothing to show and
    // must not open.
    panel->OpenPanel(std::make_shared<KestroNavigation::Models::PanelParams>("GameOverPanel"));
    KestroLog::KesLog::IsDebugModeOn = false;
    EXPECT_FALSE(panel->gameObject().ActiveSelf()) << "no game-over parameters: the panel stays closed";
    EXPECT_TRUE(
        log.Contains("[DEBUG] [GameOverPanel] : Panel params required for opening the GameOverPanel."))
        << log.Dump();
}

TEST_F(GameOverPanelTest, ARewardOfNothingFliesNoCoinsAndStillReports) {
    Data().SetCurrencyAmount(40);
    Open(false, 0);
    StepSeconds(0.6);
    ASSERT_TRUE(panel->IsClaimable());
    panel->OnClaimButtonClicked();
    // Looks at the coins in every frame, because one shown for a single frame would be missed by a
    // check at the end.
    for (int frame = 0; frame < 120; ++frame) {
        Step();
        for (auto& coin : panel->MovingCoin()->Coins()) ASSERT_FALSE(coin->ActiveSelf()) << frame;
    }
    EXPECT_EQ(Data().CurrencyAmount(), 40);
    EXPECT_EQ(completed, 1) << "a second after the claim";
}

TEST_F(GameOverPanelTest, TheCounterCountsToEveryNewAmountInShortForm) {
    Open(true, 100);
    Step();
    struct Case {
        int amount;
        const char* shown;
    } cases[] = {{100, "100"}, {250, "250"}, {12345, "12.3K"}, {80, "80"}};
    for (const Case& c : cases) {
        // Read before the balance changes, so that a counter that has not moved can be told from
        // one that is under way.
        int from = counter->CurrentCoin();
        Data().SetCurrencyAmount(c.amount);
        StepSeconds(0.5);
        int midway = std::stoi(CounterText());
        // An abbreviated text such as 6.2K would be read as 6, so the value halfway is compared
        // only when the target is shown in full.
        if (c.amount < 10000) {
            EXPECT_TRUE(midway != from && midway != c.amount) << "counting, not jumping";
        }
        // 1.05 s in all, just past the count's length of about a second; 12345 then reads 12.3K
        // while the counter itself holds the full amount.
        StepSeconds(0.55);
        EXPECT_EQ(CounterText(), c.shown);
        EXPECT_EQ(counter->CurrentCoin(), c.amount);
    }
    // A second change within the count starts from the settled amount and ends on the newest.
    Data().SetCurrencyAmount(200);
    StepSeconds(0.3);
    Data().SetCurrencyAmount(300);
    // Measured from the second change, so even a count that began anew at that moment has ended.
    StepSeconds(1.1);
    EXPECT_EQ(CounterText(), "300");
    EXPECT_EQ(counter->CurrentCoin(), 300);
}

TEST_F(GameOverPanelTest, TheCoinBarShakesOnAMissingFundAndSlidesOnceToEachSide) {
    Open(true, 100);
    Step();
    engine::Transform* bar = root->transform().Find("GameOverPanel/Counter/Bar");
    Controllers::GameController::InsufficientFunds();
    Step(3);
    // The angle is reported from 0 to 360, so a tilt to the other side appears near 360. Above 180
    // a full turn is taken off: 350 becomes -10, whose size is 10.
    EXPECT_GT(std::abs(bar->LocalEulerAngles().z - 360.0f * (bar->LocalEulerAngles().z > 180)), 0.5f)
        << "rocking";
    StepSeconds(0.35);
    // A quaternion with w = 1 stands for no rotation, which avoids comparing angles near 0 and
    // 360.
    EXPECT_NEAR(bar->LocalRotation().w, 1.0f, 1e-5f) << "back upright after three swings";

    counter->TweenLeftCoinView();
    // The bar is already on its way left, so the repeated call must not carry it any further than
    // the marker at -300.
    counter->TweenLeftCoinView();
    StepSeconds(1.0);
    EXPECT_FLOAT_EQ(bar->LocalPosition().x, -300) << "moved once";
    EXPECT_EQ(counter->BarPos(), UI::CoinBarPos::CoinBarLeft);
    counter->TweenRightCoinView();
    StepSeconds(1.0);
    EXPECT_FLOAT_EQ(bar->LocalPosition().x, 0) << "and back";
}

// With a single coin the first and the last arrival coincide, so both callbacks have to run, and
// in that order.
TEST_F(GameUiTest, ABurstOfOneCoinReportsFirstThenLastOnTheSameArrival) {
    GameObject* root =
        Build(R"({"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
      "children": [{"name": "Burst", "components": [{"type": "RectTransform"},
        {"type": "MovingCoinAnimator", "fields": {"_coins": ["Burst/C0"], "_targetPosition": "Target"}}],
        "children": [{"name": "C0", "components": [{"type": "RectTransform"}]}]},
       {"name": "Target", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [200, 300]}}]}]})");
    ASSERT_NE(root, nullptr);
    auto* burst = root->transform().Find("Burst")->GetComponent<UI::MovingCoinAnimator>();
    GameObject* coin = burst->Coins()[0].Get();
    // The coin starts out active in the data; the animator hides it during the first frame.
    Step();
    EXPECT_FALSE(coin->ActiveSelf()) << "hidden until a burst";
    std::vector<std::string> calls;
    burst->Move([&] { calls.push_back("first"); }, [&] { calls.push_back("last"); });
    EXPECT_TRUE(coin->ActiveSelf());
    // By now the coin has been thrown out from the centre; its scatter has to stay within 150
    // units each way, with the upper end excluded.
    StepSeconds(0.5);
    engine::Vector3 scattered = coin->transform().LocalPosition();
    EXPECT_GE(std::min(scattered.x, scattered.y), -150.0f);
    EXPECT_LT(std::max(scattered.x, scattered.y), 150.0f);
    // 1.7 s since the start, just short of the arrival at 1.75 s, so neither callback may have run
    // yet.
    StepSeconds(1.2);
    EXPECT_TRUE(calls.empty());
    EXPECT_FLOAT_EQ(burst->GetDuration(), 1.0f);
    StepSeconds(0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "last"}));
    EXPECT_FALSE(coin->ActiveSelf());
    EXPECT_FLOAT_EQ(coin->transform().LocalPosition().x, 200) << "it flew onto the target";
    EXPECT_FLOAT_EQ(coin->transform().LocalPosition().y, 300);
}

TEST_F(GameUiTest, TheInGamePanelShowsThePlayersLevelAtEachOpening) {
    GameObject* root = Build(R"({"name": "InGamePanel", "active": false,
      "components": [{"type": "InGamePanel", "fields": {"_levelText": "Level"}}],
      "children": [{"name": "Level", "components": [{"type": "Text", "fields": {"text": "LEVEL 1"}}]}]})");
    ASSERT_NE(root, nullptr);
    auto* panel = root->GetComponent<UI::InGamePanel>();
    // Two openings with different levels, since a text set only once would pass the first round
    // and fail the second.
    for (int level : {3, 12}) {
        Data().SetPlayerLevel(level);
        panel->OpenPanel(std::make_shared<KestroNavigation::Models::PanelParams>("InGamePanel"));
        EXPECT_EQ(panel->LevelText()->GetText(), "LEVEL " + std::to_string(level));
        panel->ClosePanel();
    }
}

}  // namespace

namespace {

TEST_F(GameUiTest, ALandscapeScreenTakesTheLandscapePlacesAndTheirOffsetsAndTurnsBack) {
    // Portrait first, at half the reference in both directions: 540/1080 and 960/1920 are both
    // 0.5.
    engine::Screen::Set(540, 960, 96);
    GameObject* root =
        Build(R"({"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
      {"type": "CanvasScaler", "fields": {"referenceResolution": [1080, 1920], "screenMatchMode": 1}},
      {"type": "LandscapeLayout", "fields": {"_landscapeReference": [2310, 1300], "_elements": [
        {"Target": "Card", "Landscape": {"AnchorMin": [0.3, 1], "AnchorMax": [0.3, 1], "Pivot": [0.5, 1],
         "Position": [0, 225], "Size": [900, 600]}}]}}],
      "children": [{"name": "Card", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0.5, 1],
        "anchorMax": [0.5, 1], "pivot": [0.5, 1], "anchoredPosition": [10, 225], "sizeDelta": [940, 800]}}]}]})");
    ASSERT_NE(root, nullptr);
    auto* layout = root->GetComponent<UI::LandscapeLayout>();
    auto* card = root->transform().Find("Card")->GetComponent<engine::RectTransform>();
    auto* canvas = root->GetComponent<engine::Canvas>();
    Step();
    EXPECT_FALSE(layout->IsLandscape());
    EXPECT_NEAR(canvas->ScaleFactor(), 0.5f, 1e-4f);
    // Moves the card 225 below its authored place, from (10, 225) to (10, 0). It is this offset,
    // not the position itself, that has to survive the turn.
    card->SetAnchoredPosition({10, 0});  // dropped in, as the game-over panel does

    engine::Screen::Set(960, 540, 96);
    Step();
    EXPECT_TRUE(layout->IsLandscape());
    // The height decides: 540/1300 is about 0.4154 and 960/2310 about 0.4156, and the tolerance is
    // fine enough to tell them apart.
    EXPECT_NEAR(canvas->ScaleFactor(), 540.0f / 1300, 1e-4f) << "the landscape reference";
    EXPECT_EQ(card->AnchorMin(), (engine::Vector2{0.3f, 1}));
    EXPECT_EQ(card->SizeDelta(), (engine::Vector2{900, 600}));
    // The landscape place (0, 225) plus the offset (0, -225).
    EXPECT_EQ(card->AnchoredPosition(), (engine::Vector2{0, 0})) << "the drop is kept across the turn";

    // Turning back has to restore the authored anchors and size and apply the same offset to the
    // portrait place: (10, 225) plus (0, -225) gives (10, 0).
    engine::Screen::Set(540, 960, 96);
    Step();
    EXPECT_FALSE(layout->IsLandscape());
    EXPECT_NEAR(canvas->ScaleFactor(), 0.5f, 1e-4f);
    EXPECT_EQ(card->AnchorMin(), (engine::Vector2{0.5f, 1}));
    EXPECT_EQ(card->SizeDelta(), (engine::Vector2{940, 800}));
    EXPECT_EQ(card->AnchoredPosition(), (engine::Vector2{10, 0}));
}

}  // namespace
