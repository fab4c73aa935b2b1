/*
 * Reduces the match results of one level to its row in the balance table. Summarise passes over
 * the results once, filling counters and lists, and then derives shares, medians and the interval
 * of the win rate from them. Figures with nothing to rest on stay empty, so missing data is not
 * mistaken for a zero.
 */
#include "app/sim/sim_stats.h"

#include <algorithm>
#include <cmath>

namespace app::sim {

std::optional<Interval> WilsonInterval(int successes, int trials, double z) {
    if (trials <= 0 || successes < 0 || successes > trials) return std::nullopt;
    double n = trials;
    double p = successes / n;
    double z2 = z * z;
    double denominator = 1 + z2 / n;
    double centre = (p + z2 / (2 * n)) / denominator;
    // For 10 wins in 20 at z = 1.96 the centre is 0.5 and the half width about 0.2, giving roughly
    // 0.3 to 0.7.
    double half = z / denominator * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
    // At 0 or all the formula lands on the bound up to rounding; say the bound itself.
    double low = successes == 0 ? 0.0 : std::max(0.0, centre - half);
    double high = successes == trials ? 1.0 : std::min(1.0, centre + half);
    return Interval{low, high};
}

std::optional<double> Median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    size_t mid = values.size() / 2;
    // Afterwards nothing before `mid` exceeds values[mid], so the lower middle value is the
    // largest of that part. For {4, 1, 3, 2} the two are 3 and 2, and the median is 2.5.
    std::nth_element(values.begin(), values.begin() + mid, values.end());
    double upper = values[mid];
    if (values.size() % 2) return upper;
    double lower = *std::max_element(values.begin(), values.begin() + mid);
    return (lower + upper) / 2;
}

LevelSummary Summarise(const LevelRuns& level) {
    LevelSummary s;
    s.name = level.name;
    s.runs = level.runs;
    s.finished = static_cast<int>(level.results.size());
    s.failed = static_cast<int>(level.failures.size());
    std::vector<double> seconds, upgrades, contacts;
    double eliminated = 0;
    std::array<int, kTopUpgradeLevel + 1> endedAt{}, wonAt{};
    int inTime = 0;
    for (const MatchResult& r : level.results) {
        // The clamp keeps the array index in range; the median below uses the unclamped peak.
        int upgrade = std::clamp(r.peakUpgradeLevel, 0, kTopUpgradeLevel);
        ++endedAt[upgrade];
        wonAt[upgrade] += r.won ? 1 : 0;
        inTime += r.seconds <= kMeetSeconds ? 1 : 0;
        s.won += r.won ? 1 : 0;
        seconds.push_back(r.seconds);
        upgrades.push_back(r.peakUpgradeLevel);
        if (r.firstContactSeconds) contacts.push_back(*r.firstContactSeconds);
        eliminated += r.eliminated;
    }
    if (s.finished > 0) {
        s.winRate = double(s.won) / s.finished;
        s.eliminatedPerRun = eliminated / s.finished;
    }
    for (int u = 0; u <= kTopUpgradeLevel; ++u)
        if (endedAt[u] > 0) s.winRateByUpgrade[u] = double(wonAt[u]) / endedAt[u];
    // Divided by the runs asked for, not those finished: 9 in time out of 20 runs is 0.45, even if
    // only 18 finished.
    if (s.runs > 0) s.endedInTime = double(inTime) / s.runs;
    s.winInterval = WilsonInterval(s.won, s.finished);
    s.medianSeconds = Median(seconds);
    s.medianPeakUpgrade = Median(upgrades);
    s.firstContactMedian = Median(contacts);
    if (!contacts.empty()) s.firstContactMin = *std::min_element(contacts.begin(), contacts.end());
    return s;
}

}  // namespace app::sim
