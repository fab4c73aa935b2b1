#include "app/window/frame_stats.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

namespace bumpa::window {

double FrameStats::Percentile(std::vector<double> s, double p) {
    if (s.empty()) return 0;
    std::sort(s.begin(), s.end());
    double rank = std::ceil(p / 100.0 * double(s.size()));
    size_t i = rank < 1 ? 0 : std::min(s.size() - 1, size_t(rank) - 1);
    return s[i] * 1000.0;
}

std::string FrameStats::Summary() const {
    std::vector<int> draws = drawCalls_;
    std::sort(draws.begin(), draws.end());
    int p50 = draws.empty() ? 0 : draws[(draws.size() - 1) / 2], most = draws.empty() ? 0 : draws.back();
    return fmt::format(
        "frames {} | update ms p50 {:.3f} p95 {:.3f} p99 {:.3f} | render ms p50 {:.3f} p95 {:.3f} p99 {:.3f} "
        "| "
        "scene draw calls p50 {} max {}",
        Count(), Percentile(update_, 50), Percentile(update_, 95), Percentile(update_, 99),
        Percentile(render_, 50), Percentile(render_, 95), Percentile(render_, 99), p50, most);
}

}  // namespace bumpa::window
