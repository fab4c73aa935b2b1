#pragma once
// The progress of a balance run on the terminal: one line redrawn in place on stderr.
#include <chrono>
#include <string>

namespace app::sim {

/// The line itself: a bar, levels and runs done, runs per second and the time left (once known).
std::string ProgressLine(int levelsDone, int levels, int runsDone, int runs, double elapsedSeconds,
                         int barWidth = 28);

class ProgressBar {
public:
    /// Draws only when `enabled` (stderr is a terminal); otherwise every call does nothing.
    ProgressBar(int levels, int runs, bool enabled);
    /// Redraws at most ten times a second, and always when everything is done.
    void Update(int levelsDone, int runsDone);
    /// Clears the line so the table starts on a clean one.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    int _levels, _runs;
    bool _enabled;
    Clock::time_point _start, _lastDraw;
    bool _drawn = false;
};

}  // namespace app::sim
