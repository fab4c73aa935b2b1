#include <gtest/gtest.h>

#include "app/window/frame_stats.h"

using bumpa::window::FrameStats;

// A frame's draw calls are its scene's and its interface's together: the median of the sums, not the sum
// of the medians, and each part's median beside it; the fixed steps the updates ran come last.
TEST(FrameStatsTest, DrawCallsCountTheSceneAndTheInterfaceOfEachFrame) {
    FrameStats stats;
    stats.Add(0.001, 0.010, 20, 1, 1);
    stats.Add(0.002, 0.020, 10, 30, 5);
    stats.Add(0.003, 0.030, 30, 2, 3);
    std::string s = stats.Summary();
    EXPECT_NE(s.find("frames 3 |"), std::string::npos) << s;
    EXPECT_NE(s.find("render ms p50 20.000 p95 30.000"), std::string::npos) << s;
    EXPECT_NE(s.find("draw calls p50 32 max 40 (scene p50 20, interface p50 2)"), std::string::npos) << s;
    EXPECT_NE(s.find("fixed steps a frame p50 3 p95 5 max 5"), std::string::npos) << s;
}
