#pragma once
// What a balance run measures per level, and the statistics behind the table.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/sim/match_result.h"
#include "game/data/game_config.h"

namespace app::sim {

/// A two-sided confidence interval of a proportion, both ends in 0..1.
struct Interval {
    double low = 0;
    double high = 0;
};

/// The Wilson score interval of `successes` out of `trials` at the normal quantile `z` (1.96 for 95 %);
/// nothing for no trials. Unlike the plain normal interval it stays inside 0..1 and is honest at 0 or all.
std::optional<Interval> WilsonInterval(int successes, int trials, double z = 1.959963984540054);

/// The middle value (the mean of the two middle ones for an even count); nothing when empty.
std::optional<double> Median(std::vector<double> values);

/// A run that gave no usable result, with what the child did instead.
struct FailedRun {
    int run = 0;
    uint64_t seed = 0;
    std::string reason;
};

/// Everything one level's runs gave, in run order.
struct LevelRuns {
    std::string name;
    int runs = 0;
    std::vector<MatchResult> results;
    std::vector<FailedRun> failures;
};

inline constexpr int kTopUpgradeLevel = Game::Scripts::GameConfig::MaxUpgradeLevel;
/// How long an idle player may stand before an enemy must have come to her (match seconds).
inline constexpr double kMeetSeconds = 60;

/// One level's row of the table; the figures cover the runs that finished a match.
struct LevelSummary {
    std::string name;
    int runs = 0;
    int finished = 0;
    int won = 0;
    int failed = 0;
    std::optional<double> winRate;
    std::optional<Interval> winInterval;
    std::optional<double> medianSeconds;
    /// Of the highest upgrade level the player reached in each match: a lost match ends at 0 whatever
    /// she had eaten, so the level at the end would hide what growing did.
    std::optional<double> medianPeakUpgrade;
    std::optional<double> eliminatedPerRun;
    /// Of the matches whose player peaked at each upgrade level, the share she won; none where none did.
    std::array<std::optional<double>, kTopUpgradeLevel + 1> winRateByUpgrade;
    /// The earliest and the median match time at which an enemy first landed on the player, over the
    /// matches where one did.
    std::optional<double> firstContactMin;
    std::optional<double> firstContactMedian;
    /// Of the runs asked for, the share whose match ended within kMeetSeconds: a run that never ended
    /// counts against it.
    std::optional<double> endedInTime;
};

LevelSummary Summarise(const LevelRuns& level);

}  // namespace app::sim
