/*
 * Drives a play report through logged result lines, coin changes and match starts, and compares
 * the text it writes. A result is logged first and its coins come later, so the tests poll between
 * the steps to see when a line is held back and when it is released. Finishing writes whatever is
 * still held, then the summary.
 */
#include "app/play_report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "game/characters/match_controller.h"
#include "game/data/player_data.h"
#include "plugins/stats/player_stats.h"
#include "support/prefs_fixture.h"

namespace {

using Game::Scripts::Controllers::MatchController;
using Game::Scripts::Models::PlayerData;

class PlayReportTest : public testing_support::PrefsRuntimeTest {
protected:
    void SetUp() override {
        PrefsRuntimeTest::SetUp();
        // The stats are set back to their defaults before they are handed to the plugin, so coins
        // and level from an earlier test cannot show up in the expected sums.
        PlayerData::Stats() = PlayerData::DefaultStats();
        Plugins::OrvStats::PlayerStats::Initialize(PlayerData::Stats());
    }
    // Empties the stream as it reads it, so each expectation sees just the text written since the
    // previous call.
    std::string TakeOutput() {
        std::string text = out.str();
        out.str("");
        return text;
    }
    std::ostringstream out;
};

// A match's line waits for its coins: the payout, or the next match when it paid nothing; the summary
// counts what the lines said and names the data folder.
TEST_F(PlayReportTest, EachMatchIsToldWithTheCoinsItPaidAndTheRunIsSummedUp) {
    app::PlayReport report(out);
    engine::Log::Info(
        "Level 1 (Meadow) result: won, 6.55 s, upgrade level 2, peak upgrade level 2, 1 eliminated, first "
        "contact none");
    report.Poll();
    EXPECT_EQ(TakeOutput(), "");
    PlayerData::Instance().SetCurrencyAmount(175);
    report.Poll();
    EXPECT_EQ(TakeOutput(), "Match 1: Level 1 (Meadow) won in 6.55 s at upgrade level 2; 175 coins now\n");

    PlayerData::Instance().SetPlayerLevel(2);
    engine::Log::Info(
        "Level 2 (Desert) result: lost, 21.20 s, upgrade level 4, peak upgrade level 4, 0 eliminated, first "
        "contact none");
    report.Poll();
    EXPECT_EQ(TakeOutput(), "");
    // The lost match paid nothing and the coins stay at 175, so the start of the next match is
    // what releases its line.
    MatchController::MatchStarted.Raise();
    report.Poll();
    EXPECT_EQ(TakeOutput(), "Match 2: Level 2 (Desert) lost in 21.20 s at upgrade level 4; 175 coins now\n");

    // The run may end before the game pays: the line tells the coins the player has.
    engine::Log::Info(
        "Level 2 (Desert) result: won, 9.00 s, upgrade level 1, peak upgrade level 1, 2 eliminated, first "
        "contact none");
    // No poll comes after the third result, so finishing has to write that line before the
    // summary. Matches 1 and 3 were won, hence 2 of 3.
    report.Finish();
    EXPECT_EQ(TakeOutput(),
              "Match 3: Level 2 (Desert) won in 9.00 s at upgrade level 1; 175 coins now\n"
              "Played 3 matches, won 2; 175 coins, level 2 reached. The game's data: " +
                  dir.string() + "\n");
}

TEST_F(PlayReportTest, AResultLineThatDoesNotReadIsToldAndCountedAndARunWithoutMatchesSaysSo) {
    {
        // The inner scope ends this report before the next one is made, so the second starts
        // counting from zero.
        app::PlayReport report(out);
        report.Finish();
        EXPECT_EQ(TakeOutput(), "Played 0 matches, won 0; 0 coins, level 1 reached. The game's data: " +
                                    dir.string() + "\n");
    }
    app::PlayReport report(out);
    engine::Log::Info(
        "Level 1 (Meadow) result: drawn, 6.55 s, upgrade level 2, peak upgrade level 2, 1 eliminated, first "
        "contact none");
    // No poll is needed here: a line that cannot be read has no coins to wait for and is told as
    // soon as it is logged.
    std::string line = TakeOutput();
    EXPECT_EQ(line.rfind("Match 1: not a match result line: expected 'won' or 'lost'", 0), 0u) << line;
    report.Finish();
    EXPECT_NE(TakeOutput().find("Played 1 match, won 0;"), std::string::npos);
}

}  // namespace
