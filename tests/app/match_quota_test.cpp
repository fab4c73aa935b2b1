/*
 * Feeds log lines to a quota object and checks that the runtime is asked to quit once enough match
 * results are logged, and that a destroyed quota no longer reacts.
 */
#include "app/match_quota.h"

#include <gtest/gtest.h>

#include "support/runtime_fixture.h"

namespace {

class MatchQuotaTest : public testing_support::RuntimeTest {};

// Only the match result lines count, and the quit comes with the Nth of them, not before.
TEST_F(MatchQuotaTest, AsksToQuitAfterTheNthResultLine) {
    app::MatchQuota quota(2);
    engine::Log::Info("Match ended");
    engine::Log::Warning(
        "Level 1 (Meadow) result: won, 1.00 s, upgrade level 0, peak upgrade level 0, 1 eliminated, first "
        "contact none");
    engine::Log::Info(
        "Level 1 (Meadow) result: lost, 3.50 s, upgrade level 0, peak upgrade level 0, 0 eliminated, first "
        "contact none");
    // Three lines are logged but one counts: the first is no result, and the second has the result
    // wording but came as a warning.
    EXPECT_EQ(quota.Seen(), 1);
    EXPECT_FALSE(runtime->QuitRequested());
    engine::Log::Info(
        "Level 1 (Meadow) result: won, 9.00 s, upgrade level 2, peak upgrade level 2, 1 eliminated, first "
        "contact none");
    EXPECT_TRUE(quota.Reached());
    EXPECT_TRUE(runtime->QuitRequested());
}

TEST_F(MatchQuotaTest, StopsWatchingWhenGone) {
    { app::MatchQuota quota(1); }
    // This single line would meet a quota of 1, so a quit here would mean the destroyed object
    // still listened.
    engine::Log::Info(
        "Level 1 (Meadow) result: won, 9.00 s, upgrade level 2, peak upgrade level 2, 1 eliminated, first "
        "contact none");
    EXPECT_FALSE(runtime->QuitRequested());
}

}  // namespace
