#include "app/sim/sim_stats.h"

#include <gtest/gtest.h>

namespace {

using app::sim::Median;
using app::sim::WilsonInterval;

TEST(SimStats, WilsonIntervalMatchesKnownValues) {
    struct Case {
        int k, n;
        double low, high;
    } cases[] = {
        {81, 263, 0.255289, 0.366210},  // the textbook example
        {5, 10, 0.236593, 0.763407},   {19, 20, 0.763869, 0.991119},
        {0, 10, 0.0, 0.277533},  // none: the interval still says how bad it could be
        {20, 20, 0.838875, 1.0},       {1, 1, 0.206549, 1.0},
    };
    for (const auto& c : cases) {
        auto i = WilsonInterval(c.k, c.n);
        ASSERT_TRUE(i) << c.k << "/" << c.n;
        EXPECT_NEAR(i->low, c.low, 1e-6) << c.k << "/" << c.n;
        EXPECT_NEAR(i->high, c.high, 1e-6) << c.k << "/" << c.n;
    }
    EXPECT_EQ(WilsonInterval(0, 10)->low, 0.0);
    EXPECT_EQ(WilsonInterval(10, 10)->high, 1.0);
    EXPECT_FALSE(WilsonInterval(0, 0));
    EXPECT_FALSE(WilsonInterval(3, 2));
}

TEST(SimStats, MedianOfOddEvenAndEmpty) {
    EXPECT_EQ(Median({3, 1, 2}), 2.0);
    EXPECT_EQ(Median({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(Median({7}), 7.0);
    EXPECT_EQ(Median({5, 5, 1, 9}), 5.0);
    EXPECT_FALSE(Median({}));
}

TEST(SimStats, FailedRunsAreCountedButLeftOutOfTheFigures) {
    app::sim::LevelRuns level{"Desert",
                              4,
                              {{2, "Desert", true, 10, 2, 2, 2, std::nullopt},
                               {2, "Desert", false, 30, 0, 1, 3, 12.5},
                               {2, "Desert", true, 20, 4, 2, 4, 6.0}},
                              {{3, 99, "exited with status 1"}}};
    auto s = app::sim::Summarise(level);
    EXPECT_EQ(s.runs, 4);
    EXPECT_EQ(s.finished, 3);
    EXPECT_EQ(s.won, 2);
    EXPECT_EQ(s.failed, 1);
    EXPECT_DOUBLE_EQ(*s.winRate, 2.0 / 3);
    EXPECT_EQ(s.medianSeconds, 20.0);
    EXPECT_EQ(s.medianPeakUpgrade, 3.0);
    EXPECT_DOUBLE_EQ(*s.eliminatedPerRun, 5.0 / 3);
    // Won at peaks 2 and 4; the lost match ended at 0 but is counted where she had grown to, 3.
    EXPECT_EQ(s.winRateByUpgrade,
              (std::array<std::optional<double>, 5>{std::nullopt, std::nullopt, 1.0, 0.0, 1.0}));
    // Over the matches an enemy landed in; the one without a contact is left out.
    EXPECT_EQ(s.firstContactMin, 6.0);
    EXPECT_EQ(s.firstContactMedian, 9.25);
    // Every finished match ended within the minute, but the failed run did not end at all.
    EXPECT_DOUBLE_EQ(*s.endedInTime, 3.0 / 4);

    auto none = app::sim::Summarise({"Storm", 2, {}, {{0, 1, "a"}, {1, 2, "b"}}});
    EXPECT_FALSE(none.winRate);
    EXPECT_FALSE(none.winInterval);
    EXPECT_FALSE(none.medianSeconds);
    EXPECT_FALSE(none.firstContactMin);
    EXPECT_EQ(none.failed, 2);
}

}  // namespace
