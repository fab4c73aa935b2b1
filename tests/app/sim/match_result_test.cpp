/*
 * Checks how a match's result line is read, using hand-written lines in tables. ParseResultLine
 * yields a MatchResult or nothing, and in the second case leaves the reason in the error string
 * passed to it. LooksLikeResultLine is the looser question of whether a line claims to be a result
 * at all: each line that parses here passes it, but a line can pass it and still be malformed,
 * which is how a broken result is told from ordinary output.
 */
#include "app/sim/match_result.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using app::sim::LooksLikeResultLine;
using app::sim::MatchResult;
using app::sim::ParseResultLine;

TEST(MatchResultLine, ReadsEveryFieldOfWellFormedLines) {
    struct Case {
        const char* line;
        // The members are not in the order of the text: the line gives upgrade level, peak and
        // eliminated, the struct upgrade level, eliminated and peak. So 'upgrade level 4, peak
        // upgrade level 4, 5 eliminated' is written 4, 5, 4.
        MatchResult expected;
    } cases[] = {
        {"Level 1 (Meadow) result: won, 23.45 s, upgrade level 3, peak upgrade level 3, 1 eliminated, "
         "first contact 9.10 s",
         {1, "Meadow", true, 23.45, 3, 1, 3, 9.1}},
        // A lost match ends at 0; the peak keeps how far she had grown.
        {"Level 12 (Summit) result: lost, 14.00 s, upgrade level 0, peak upgrade level 2, 0 eliminated, "
         "first contact 14.00 s",
         {12, "Summit", false, 14, 0, 0, 2, 14.0}},
        {"Level 7 (Level_2-b) result: won, 181.5 s, upgrade level 4, peak upgrade level 4, 5 eliminated, "
         "first contact none\r\n",
         {7, "Level_2-b", true, 181.5, 4, 5, 4, std::nullopt}},
    };
    for (const auto& c : cases) {
        std::string error;
        auto r = ParseResultLine(c.line, error);
        ASSERT_TRUE(r) << c.line << ": " << error;
        EXPECT_EQ(*r, c.expected) << c.line;
        EXPECT_TRUE(LooksLikeResultLine(c.line));
    }
}

// A line that claims to be a result but is not one is refused, saying what was expected where and quoting
// the line; the runner reports it as a failed run rather than counting something made up.
TEST(MatchResultLine, RefusesGarbageWithAClearError) {
    // Each error is only a fragment of the message. Columns count from 1, so the x after the six
    // characters of 'Level ' is at column 7. In '1e3' the number ends at the e, and the complaint
    // is about the text expected next. 99999999999 has the right form but doesn't fit a 32-bit
    // int. Two cases are well formed but contradict themselves: a peak of 2 below a last level of
    // 3, and a contact at 2.00 s in a match of 1.00 s. A contact at the very end is accepted, as
    // the 14.00 s case above shows.
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"Level x (Meadow) result: won, 1.00 s, upgrade level 3, peak upgrade level 3, 1 eliminated, first "
         "contact none",
         "expected the player's level at column 7"},
        {"Level 0 (Meadow) result: won, 1.00 s, upgrade level 3, peak upgrade level 3, 1 eliminated, first "
         "contact none",
         "the player's level starts at 1"},
        {"Level 1 () result: won, 1.00 s, upgrade level 3, peak upgrade level 3, 1 eliminated, first contact "
         "none",
         "expected the level's name"},
        {"Level 1 (Meadow) result: draw, 1.00 s, upgrade level 3, peak upgrade level 3, 1 eliminated, first "
         "contact none",
         "expected 'won' or 'lost'"},
        {"Level 1 (Meadow) result: won, nan s, upgrade level 3, peak upgrade level 3, 1 eliminated, first "
         "contact none",
         "expected the match time in seconds"},
        {"Level 1 (Meadow) result: won, 1e3 s, upgrade level 3, peak upgrade level 3, 1 eliminated, first "
         "contact none",
         "expected ' s, upgrade level '"},
        {"Level 1 (Meadow) result: won, 1.2.3 s, upgrade level 3, peak upgrade level 3, 1 eliminated, first "
         "contact none",
         "the match time"},
        {"Level 1 (Meadow) result: won, 1.00 s, upgrade level -3, peak upgrade level 3, 1 eliminated, first "
         "contact none",
         "expected the upgrade level"},
        {"Level 1 (Meadow) result: won, 1.00 s, upgrade level 3, peak upgrade level 3, 1 eliminated, first "
         "contact none!",
         "expected the end of the line"},
        {"Level 1 (Meadow) result: won, 1.00 s, upgrade level 3, 1 eliminated",
         "expected ', peak upgrade level '"},
        {"Level 1 (Meadow) result: won, 1.00 s, upgrade level 99999999999, peak upgrade level 3, 1 "
         "eliminated, first contact none",
         "the upgrade level"},
        {"Level 1 (Meadow) result: won, 1.00 s, upgrade level 3, peak upgrade level 2, 1 eliminated, "
         "first contact none",
         "the peak upgrade level is below the last one"},
        {"Level 1 (Meadow) result: won, 1.00 s, upgrade level 3, peak upgrade level 3, 1 eliminated, "
         "first contact 2.00 s",
         "the first contact comes after the match"},
        {"Level 1 (Meadow) result: won, 1.00 s, upgrade level 3, peak upgrade level 3, 1 eliminated, "
         "first contact never",
         "expected the first contact's time in seconds or 'none'"},
        {"Level 1 (Meadow) result: won, 1.00 s, upgrade level 3, peak upgrade level 3, 1 eliminated, "
         "first contact 0.50",
         "expected ' s'"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseResultLine(c.line, error)) << c.line;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.line << "\n" << error;
        // The whole line has to be quoted, so that the message can be understood without the
        // output it came from.
        EXPECT_NE(error.find(std::string("'") + c.line + "'"), std::string::npos) << error;
        EXPECT_TRUE(error.starts_with("not a match result line")) << error;
    }
}

// The claim has to begin at the start of the line, so a log prefix such as '[Game] ' rules it out.
// The level number is not checked at this stage: '?' passes here and is left for the parser to
// refuse.
TEST(MatchResultLine, OnlyLinesThatClaimToBeResultsAreTakenForThem) {
    EXPECT_FALSE(LooksLikeResultLine("Match ended"));
    EXPECT_FALSE(LooksLikeResultLine("Level 3 loaded"));
    EXPECT_FALSE(
        LooksLikeResultLine("[Game] Level 1 (Meadow) result: won, 1.00 s, upgrade level 3, 1 eliminated"));
    EXPECT_TRUE(LooksLikeResultLine("Level ? (Meadow) result: whatever"));
}

}  // namespace
