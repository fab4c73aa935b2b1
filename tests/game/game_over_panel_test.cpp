#include "game/ui/game_over_panel.h"

#include <gtest/gtest.h>

#include "engine/resources/object_file.h"
#include "engine/scene/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/game_components.h"
#include "game/models/player_data.h"
#include "game/ui/in_game_panel.h"
#include "plugins/stats/player_stats.h"
#include "support/prefs_fixture.h"

using namespace Game::Scripts;
using engine::GameObject;

namespace {

class PanelTextsTest : public testing_support::PrefsRuntimeTest {
protected:
    void SetUp() override {
        PrefsRuntimeTest::SetUp();
        Models::PlayerData::Stats() = Models::PlayerData::DefaultStats();
        Plugins::OrvStats::PlayerStats::Initialize(Models::PlayerData::Stats());
        RegisterGameComponents();
    }
    /// A panel built from data the way the scene file builds it.
    GameObject* Build(const char* text) {
        engine::ObjectFile file("panel.json");
        GameObject* root = file.BuildTemplate(nlohmann::json::parse(text), nullptr, "Panel");
        for (auto& e : file.Errors()) ADD_FAILURE() << e;
        return root;
    }
};

TEST_F(PanelTextsTest, TheGameOverPanelShowsTheOutcomeAndTheRewardAtEveryOpening) {
    GameObject* root = Build(R"({"name": "GameOverPanel", "active": false,
      "components": [{"type": "GameOverPanel", "fields": {"_levelCompleteMessage": "Message",
          "_uiGroupWithNoAd": {"ClaimButton": "Claim", "EarnedAmountText": "Amount"}}}],
      "children": [{"name": "Message", "components": [{"type": "Text"}]},
                   {"name": "Amount", "components": [{"type": "Text"}]},
                   {"name": "Claim", "components": [{"type": "Button"}]}]})");
    ASSERT_NE(root, nullptr);
    auto* panel = root->GetComponent<UI::GameOverPanel>();
    auto* message = root->transform().Find("Message")->GetComponent<engine::Text>();
    auto* amount = root->transform().Find("Amount")->GetComponent<engine::Text>();
    auto* claim = root->transform().Find("Claim")->GetComponent<engine::Button>();

    struct Case {
        bool success;
        int level, coins;
        const char* message;
        const char* amount;
    } cases[] = {{true, 7, 150, "LEVEL 7\nCOMPLETED!", "+150"}, {false, 7, 199, "TRY\nAGAIN", "+199"}};
    for (const Case& c : cases) {
        Models::PlayerData::Instance().SetPlayerLevel(c.level);
        panel->OpenPanel(std::make_shared<UI::GameOverPanelParams>(c.success, c.coins, nullptr));
        EXPECT_EQ(message->GetText(), c.message);
        EXPECT_EQ(amount->GetText(), c.amount);
        EXPECT_TRUE(claim->gameObject().ActiveSelf()) << "shown again after the previous claim hid it";
        EXPECT_TRUE(claim->Interactable());
        claim->onClick.Raise();
        EXPECT_FALSE(claim->gameObject().ActiveSelf());
        EXPECT_FALSE(claim->Interactable());
        panel->ClosePanel();
    }
    EXPECT_EQ(Models::PlayerData::Instance().CurrencyAmount(), 150 + 199)
        << "each opening pays its reward once";
}

TEST_F(PanelTextsTest, TheInGamePanelShowsThePlayersLevelAtEachOpening) {
    GameObject* root = Build(R"({"name": "InGamePanel", "active": false,
      "components": [{"type": "InGamePanel", "fields": {"_levelText": "Level"}}],
      "children": [{"name": "Level", "components": [{"type": "Text", "fields": {"text": "LEVEL 1"}}]}]})");
    ASSERT_NE(root, nullptr);
    auto* panel = root->GetComponent<UI::InGamePanel>();
    for (int level : {3, 12}) {
        Models::PlayerData::Instance().SetPlayerLevel(level);
        panel->OpenPanel(std::make_shared<KestroNavigation::Models::PanelParams>("InGamePanel"));
        EXPECT_EQ(panel->LevelText()->GetText(), "LEVEL " + std::to_string(level));
        panel->ClosePanel();
    }
}

}  // namespace
