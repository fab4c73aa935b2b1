#include "app/sim/sim_table.h"

#include <gtest/gtest.h>

namespace {

// The whole table for a small fixture: names left, figures right and lined up, a dash where a level has
// nothing to show, the share won at each upgrade level the player peaked at, the earliest and the median
// first contact, the share ended within the
// minute (a run without a result counts against it), and the failed runs listed with their seeds so they can
// be played again.
TEST(SimTable, FormatsOneRowPerLevelInOrderAndListsFailures) {
    std::vector<app::sim::LevelRuns> levels = {
        {"Meadow",
         3,
         {{1, "Meadow", true, 20.5, 3, 1, 3, std::nullopt},
          {1, "Meadow", true, 18.25, 4, 1, 4, 9.5},
          {1, "Meadow", false, 40, 1, 0, 3, 12.0}},
         {}},
        {"Twilight",
         2,
         {{1, "Twilight", false, 61, 0, 2, 0, 61.0}},
         {{1, 1234567, "killed by signal 11 (Segmentation fault)"}}},
        {"Storm", 1, {}, {{0, 42, "no result line within 600 frames; no output"}}},
    };
    EXPECT_EQ(
        app::sim::FormatTable(levels),
        "Level     Runs  Won  Win rate   95% interval  Median time  Median peak  Eliminated/run  "
        "Won by peak upgrade 0/1/2/3/4  First contact min/median  Ended in 60 s  Failed\n" +
            std::string(166, '-') +
            "\n"
            "Meadow       3    2     66.7%  20.8% - 93.9%      20.50 s          3.0            0.67       "
            "            -/-/-/50/100              9.50/10.75 s         100.0%       0\n"
            "Twilight     2    0      0.0%   0.0% - 79.3%      61.00 s          0.0            2.00       "
            "               0/-/-/-/-             61.00/61.00 s           0.0%       1\n"
            "Storm        1    0         -              -            -            -               -       "
            "               -/-/-/-/-                         -           0.0%       1\n"
            "\n"
            "Failed runs:\n"
            "  Twilight run 2 (seed 1234567): killed by signal 11 (Segmentation fault)\n"
            "  Storm run 1 (seed 42): no result line within 600 frames; no output\n"
            "Play one again with: bumpa --headless --autoplay --bot hungry --fast --level NAME --matches 1 "
            "--seed SEED\n");
}

TEST(SimTable, NoFailureListWhenEveryRunFinished) {
    std::string table =
        app::sim::FormatTable({{"Meadow", 1, {{1, "Meadow", true, 9, 2, 1, 2, std::nullopt}}, {}}});
    EXPECT_EQ(table.find("Failed runs"), std::string::npos) << table;
    EXPECT_NE(table.find("100.0%"), std::string::npos) << table;
}

}  // namespace
