/*
 * Checks the saved player data: its defaults, the limits on its values, its change events and what
 * survives a restart. The data object reads from a static set of stats, so the fixture replaces
 * that set with the defaults and initializes it again before each test. Saved values come back in
 * the same two steps after a relaunch.
 */
#include "game/data/player_data.h"

#include <gtest/gtest.h>

#include "plugins/stats/player_stats.h"
#include "support/prefs_fixture.h"

using Game::Scripts::Models::PlayerData;
using Plugins::OrvStats::PlayerStats;

namespace {

class PlayerDataTest : public testing_support::PrefsRuntimeTest {
protected:
    void SetUp() override {
        PrefsRuntimeTest::SetUp();
        // Defaults go in first, then Initialize lays stored values over them. The other way round,
        // the defaults would overwrite what had been loaded.
        PlayerData::Stats() = PlayerData::DefaultStats();
        PlayerStats::Initialize(PlayerData::Stats());
    }
    PlayerData& data = PlayerData::Instance();
};

TEST_F(PlayerDataTest, AFreshInstallHasTheDefaults) {
    EXPECT_EQ(data.CurrencyAmount(), 0);
    EXPECT_EQ(data.PlayerLevel(), 1);
    EXPECT_FALSE(data.FirstLevelCompleted());
    EXPECT_TRUE(data.Vibration());
    EXPECT_TRUE(data.Sound());
    EXPECT_TRUE(data.Music());
    EXPECT_EQ(data.LeaderboardLeagueIndex(), -1);
    EXPECT_EQ(data.LeaderboardPosition(), 1);
    EXPECT_TRUE(PlayerData::TmpStats().Count() == 0);
    std::vector<std::string> keys;
    // Collects the storage keys, so renaming, adding or reordering a stat fails here. The league
    // key differs from its property's name.
    for (auto& [key, stat] : PlayerData::Stats()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"CurrencyAmount", "PlayerLevel", "FirstLevelCompleted",
                                              "Vibration", "Sound", "Music", "LeaderboardLeagueTypeIndex",
                                              "LeaderboardPosition"}));
}

TEST_F(PlayerDataTest, PropertiesClampAndSurviveARestartAfterASavePoint) {
    // Each value is just below its lower limit or further: -10 becomes 0, -2 becomes -1 and level
    // 0 becomes 1.
    data.SetCurrencyAmount(-10);
    data.SetLeaderboardLeagueIndex(-2);
    data.SetPlayerLevel(0);
    EXPECT_EQ(data.CurrencyAmount(), 0);
    EXPECT_EQ(data.LeaderboardLeagueIndex(), -1);
    EXPECT_EQ(data.PlayerLevel(), 1);

    int coinsChanged = 0;
    PlayerData::Stats().At("CurrencyAmount").Changed.Add([&] { ++coinsChanged; });
    data.SetCurrencyAmount(250);
    // Setting the same amount again must not raise Changed, hence one event for two calls.
    data.SetCurrencyAmount(250);
    EXPECT_EQ(coinsChanged, 1);
    data.SetPlayerLevel(7);
    data.SetVibration(false);
    data.SetSound(false);
    data.SetMusic(false);
    data.SetFirstLevelCompleted(true);
    PlayerStats::SaveDirtyStats();

    Relaunch();
    // Resets the stats in memory, so the values checked below can come from storage alone.
    PlayerData::Stats() = PlayerData::DefaultStats();
    PlayerStats::Initialize(PlayerData::Stats());
    EXPECT_EQ(data.CurrencyAmount(), 250);
    EXPECT_EQ(data.PlayerLevel(), 7);
    EXPECT_FALSE(data.Vibration());
    EXPECT_FALSE(data.Sound());
    EXPECT_FALSE(data.Music());
    EXPECT_TRUE(data.FirstLevelCompleted());
}

}  // namespace
