/*
 * Turns the recorded frames into one line of text. Add appends to all five vectors at once, so the
 * same index means the same frame in each, and Summary relies on that when it adds the draw calls.
 */
#include "app/window/frame_stats.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <utility>

namespace bumpa::window {

// Takes a copy, so sorting leaves the recorded order alone. For 10 samples, p95 gives rank
// ceil(9.5) = 10, hence index 9; p = 0 gives rank 0 and falls to index 0.
double FrameStats::Percentile(std::vector<double> s, double p) {
    if (s.empty()) return 0;
    std::sort(s.begin(), s.end());
    double rank = std::ceil(p / 100.0 * double(s.size()));
    size_t i = rank < 1 ? 0 : std::min(s.size() - 1, size_t(rank) - 1);
    return s[i] * 1000.0;
}

namespace {

// The median and the largest count.
std::pair<int, int> MedianAndMost(std::vector<int> counts) {
    if (counts.empty()) return {0, 0};
    std::sort(counts.begin(), counts.end());
    return {counts[(counts.size() - 1) / 2], counts.back()};
}

// Percentile scales seconds to milliseconds; the division undoes that for plain counts, and
// rounding removes any floating-point residue.
int CountPercentile(const std::vector<int>& counts, double p) {
    return int(
        std::lround(FrameStats::Percentile(std::vector<double>(counts.begin(), counts.end()), p) / 1000.0));
}

}  // namespace

std::string FrameStats::Summary() const {
    std::vector<int> total(sceneDraws_.size());
    // Summed per frame before taking the median, as medians do not add up.
    for (size_t i = 0; i < total.size(); ++i) total[i] = sceneDraws_[i] + interfaceDraws_[i];
    auto [p50, most] = MedianAndMost(total);
    return fmt::format(
        "frames {} | update ms p50 {:.3f} p95 {:.3f} p99 {:.3f} | render ms p50 {:.3f} p95 {:.3f} p99 {:.3f} "
        "| draw calls p50 {} max {} (scene p50 {}, interface p50 {}) | fixed steps a frame p50 {} p95 {} max "
        "{}",
        Count(), Percentile(update_, 50), Percentile(update_, 95), Percentile(update_, 99),
        Percentile(render_, 50), Percentile(render_, 95), Percentile(render_, 99), p50, most,
        MedianAndMost(sceneDraws_).first, MedianAndMost(interfaceDraws_).first,
        CountPercentile(fixedSteps_, 50), CountPercentile(fixedSteps_, 95),
        MedianAndMost(fixedSteps_).second);
}

}  // namespace bumpa::window
