#pragma once
// A balance run: every level played `runs` times by the game's own bot, each run a fresh headless game in
// its own data folder, several at a time.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/sim/child_pool.h"
#include "app/sim/sim_stats.h"

namespace app::sim {

struct SimPlan {
    /// The game executable.
    std::string bumpa;
    std::vector<std::string> levels;
    int runs = 20;
    uint64_t seed = 1;
    /// The bot's mode (the game's --bot).
    std::string botMode = "hungry";
    int jobs = 1;
    /// The game's own bound on one run (--frames), and the wall-clock one past which it is killed.
    int maxFrames = 60 * 60 * 10;
    double timeoutSeconds = 600;
    /// Where the runs' data folders go; empty: the system's temporary folder.
    std::string tempRoot;
};

/// The seed of one run: from the run's seed, the level's name and the run's index only, so a table does
/// not depend on how many run at once or on which other levels are in the list.
uint64_t RunSeed(uint64_t seed, std::string_view level, int run);

/// The game's command line for one run.
std::vector<std::string> RunArguments(const SimPlan& plan, const std::string& level, uint64_t seed,
                                      const std::string& dataDir);

/// What one run gave: the match's result, or why there is none ("exited with status 1; last output: ...").
std::variant<MatchResult, std::string> JudgeRun(const ChildOutcome& outcome, const std::string& level,
                                                const SimPlan& plan);

class ProgressBar;

/// Plays the plan; one entry per level in the plan's order, runs in index order within each.
std::vector<LevelRuns> RunPlan(const SimPlan& plan, ProgressBar* progress = nullptr,
                               const std::atomic<bool>* stop = nullptr);

}  // namespace app::sim
