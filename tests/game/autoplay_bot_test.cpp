#include "game/bot/autoplay_bot.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/random.h"
#include "engine/resources/resources.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "game/characters/match_controller.h"
#include "game/data/player_data.h"
#include "game/flow/game_controller.h"
#include "game/game_components.h"
#include "support/prefs_fixture.h"

using namespace Game::Scripts;
using Game::Scripts::Models::PlayerData;

namespace {

class AutoplayBotTest : public testing_support::PrefsRuntimeTest {
protected:
    void SetUp() override {
        PrefsRuntimeTest::SetUp();
        RegisterGameComponents();
        PlayerData::Stats() = PlayerData::DefaultStats();
        Controllers::GameController::SetIsInitialized(false);
        KestroGM::KesGmControllerBase::SetIsInitialized(false);
        KestroAnalytics::KesAnalyticsController::ResetFirstLevelCompleted();
        engine::Random::Seed(1);
        endedToken =
            Controllers::MatchController::MatchEnded.Add([this](bool won) { results.push_back(won); });
    }
    void TearDown() override {
        Controllers::MatchController::MatchEnded.Remove(endedToken);
        PrefsRuntimeTest::TearDown();
    }
    /// Boots the real game scene and lets the bot play until `matches` have ended or `maxFrames` pass.
    void Play(uint64_t seed, size_t matches, int maxFrames) {
        ASSERT_TRUE(engine::Resources::LoadSceneFile("Scenes/Game")) << log.Dump();
        Input::AutoplayBot bot(seed);
        for (int frame = 1; frame <= maxFrames && results.size() < matches; ++frame) {
            bot.Tick(frame);
            Step();
        }
        // The reward of the last match is claimed too.
        for (int frame = 1; frame <= 600; ++frame) {
            bot.Tick(maxFrames + frame);
            Step();
        }
    }

    engine::EventToken endedToken;
    std::vector<bool> results;
};

TEST_F(AutoplayBotTest, ASeededBotPlaysWholeLevelsThroughThePointerAndTheStoreKeepsTheProgress) {
    Play(1, 4, 60 * 60 * 4);
    ASSERT_GE(results.size(), 4u) << log.Dump();
    int wins = 0;
    for (bool won : results) wins += won;
    EXPECT_GE(wins, 3) << "the first levels are won by a bot that eats and jumps";
    EXPECT_TRUE(log.Contains("Level 1 (Meadow) result: won, ")) << log.Dump();
    EXPECT_GE(PlayerData::Instance().PlayerLevel(), 4);
    EXPECT_GT(PlayerData::Instance().CurrencyAmount(), 0);

    runtime->NotifyQuit();
    auto stored = OnDisk();
    EXPECT_EQ(stored->GetInt("PlayerLevel"), PlayerData::Instance().PlayerLevel());
    EXPECT_GE(stored->GetInt("PlayerLevel"), 4);
    EXPECT_GT(stored->GetInt("CurrencyAmount"), 0);
}

}  // namespace
