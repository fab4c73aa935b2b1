#pragma once
// Runs programs as child processes, a bounded number at a time, without a shell: each gets its argument
// list as it is, /dev/null for input and pipes for output, and is killed when it runs past its time.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace app::sim {

struct ChildJob {
    /// argv[0] is the program's path; nothing is looked up on PATH.
    std::vector<std::string> argv;
    /// Wall-clock seconds before the child is killed.
    double timeoutSeconds = 600;
    /// How many of its last output lines the outcome keeps.
    size_t tailLines = 6;
};

struct ChildOutcome {
    enum class End { Exited, Signalled, TimedOut, SpawnFailed, Stopped };
    End end = End::Exited;
    /// The exit code, the signal's number, or the errno of a failed start.
    int status = 0;
    /// Output lines (stdout) that claim to be match results, in order.
    std::vector<std::string> resultLines;
    /// The last lines the child wrote (stdout and stderr as they came), for a failure report.
    std::vector<std::string> tail;
    double wallSeconds = 0;

    bool ExitedCleanly() const { return end == End::Exited && status == 0; }
    /// "exited with status 3", "killed by signal 11 (Segmentation fault)", "timed out after 600 s", ...
    std::string Describe(double timeoutSeconds) const;
};

/// Starts `count` jobs in index order, `jobs` at a time (at least one). `make(i)` gives job i just before it
/// starts; `done(i, outcome)` runs when it has ended and been reaped; `tick()` runs at least every 100 ms
/// while children run. When `stop` turns true, running children are killed and reported as Stopped and
/// jobs not yet started are skipped.
void RunChildren(size_t count, int jobs, const std::function<ChildJob(size_t)>& make,
                 const std::function<void(size_t, ChildOutcome)>& done, const std::function<void()>& tick,
                 const std::atomic<bool>* stop = nullptr);

}  // namespace app::sim
