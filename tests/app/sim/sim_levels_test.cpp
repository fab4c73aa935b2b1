/*
 * Checks how the simulator turns a list of level names into levels, and the text of its progress
 * line. Names are resolved against the real assets directory, so these checks depend on the levels
 * found there.
 */
#include "app/sim/sim_levels.h"

#include <gtest/gtest.h>

#include "app/sim/progress_bar.h"
#include "engine/core/assets_directory.h"

namespace {

TEST(SimLevels, AllIsTheGamesOwnListAndNamesMustBeLevelFiles) {
    std::string error;
    auto all = app::sim::ResolveLevels("all", engine::BuiltAssetsDirectory(), error);
    ASSERT_TRUE(all) << error;
    ASSERT_GE(all->size(), 12u);
    EXPECT_EQ(all->front(), "Meadow");
    auto some = app::sim::ResolveLevels("Glacier,Stress,Meadow", engine::BuiltAssetsDirectory(), error);
    ASSERT_TRUE(some) << error;
    // The order asked for is kept, not sorted.
    EXPECT_EQ(*some, (std::vector<std::string>{"Glacier", "Stress", "Meadow"}));
    // An empty entry counts as an unknown name, and so does a path that would lead to a real
    // level.
    for (const char* bad : {"Moon", "Meadow,", "", "../Levels/Level_Meadow", "Meadow,,Desert"}) {
        EXPECT_FALSE(app::sim::ResolveLevels(bad, engine::BuiltAssetsDirectory(), error)) << bad;
        EXPECT_NE(error.find("unknown level"), std::string::npos) << error;
        EXPECT_NE(error.find("Desert, Glacier"), std::string::npos) << error;
    }
}

TEST(SimProgress, TheLineShowsLevelsRunsRateAndTimeLeft) {
    EXPECT_EQ(app::sim::ProgressLine(0, 12, 0, 240, 0, 10), "[..........] 0/12 levels, 0/240 runs");
    // 60 of 240 runs fill 2.5 of 10 cells, rounded down to 2. 60 runs in 30 s make 2 per second,
    // so the other 180 need 90 s.
    EXPECT_EQ(app::sim::ProgressLine(3, 12, 60, 240, 30, 10),
              "[##........] 3/12 levels, 60/240 runs, 2.00 runs/s, 1m30s left");
    EXPECT_EQ(app::sim::ProgressLine(12, 12, 240, 240, 120, 10),
              "[##########] 12/12 levels, 240/240 runs, 2.00 runs/s, 0s left");
}

}  // namespace
