/*
 * Shows progress as a single terminal line on stderr, rewritten in place. Update takes running
 * totals, drops calls that follow the last drawing too closely, and lets ProgressLine build the
 * text from its arguments alone. Finish wipes the line if one was drawn.
 */
#include "app/sim/progress_bar.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app::sim {

namespace {

std::string Duration(double seconds) {
    // Rounding comes before the split, so 59.6 s reads "1m00s" and not "60s".
    long s = std::lround(std::max(seconds, 0.0));
    if (s >= 3600) return fmt::format("{}h{:02}m", s / 3600, s / 60 % 60);
    if (s >= 60) return fmt::format("{}m{:02}s", s / 60, s % 60);
    return fmt::format("{}s", s);
}

}  // namespace

std::string ProgressLine(int levelsDone, int levels, int runsDone, int runs, double elapsedSeconds,
                         int barWidth) {
    // With no runs at all the bar is full. The clamp keeps `filled` within the width, or the count
    // of dots could go below zero and wrap to a huge size.
    double fraction = runs > 0 ? std::clamp(double(runsDone) / runs, 0.0, 1.0) : 1.0;
    int filled = static_cast<int>(std::floor(fraction * barWidth));
    std::string bar = std::string(size_t(filled), '#') + std::string(size_t(barWidth - filled), '.');
    std::string line = fmt::format("[{}] {}/{} levels, {}/{} runs", bar, levelsDone, levels, runsDone, runs);
    if (runsDone > 0 && elapsedSeconds > 0) {
        double rate = runsDone / elapsedSeconds;
        // 30 of 120 runs in 60 s make 0.50 runs/s, and the other 90 need 180 s, shown as "3m00s".
        line += fmt::format(", {:.2f} runs/s, {} left", rate, Duration((runs - runsDone) / rate));
    }
    return line;
}

ProgressBar::ProgressBar(int levels, int runs, bool enabled)
    : _levels(levels), _runs(runs), _enabled(enabled), _start(Clock::now()), _lastDraw(_start) {}

void ProgressBar::Update(int levelsDone, int runsDone) {
    if (!_enabled) return;
    auto now = Clock::now();
    if (_drawn && runsDone < _runs && now - _lastDraw < std::chrono::milliseconds(100)) return;
    _lastDraw = now;
    _drawn = true;
    double elapsed = std::chrono::duration<double>(now - _start).count();
    // \r and erase-to-end: a shorter line leaves nothing of the longer one behind.
    std::fprintf(stderr, "\r%s\x1b[K", ProgressLine(levelsDone, _levels, runsDone, _runs, elapsed).c_str());
    std::fflush(stderr);
}

void ProgressBar::Finish() {
    if (!_enabled || !_drawn) return;
    std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
}

}  // namespace app::sim
