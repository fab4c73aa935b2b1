/*
 * Plays each level of a plan the wanted number of times, every run a child process with its own
 * seed and data folder. RunPlan numbers the runs level after level and gives RunChildren callbacks
 * that prepare a run, take its outcome and refresh the progress. An outcome is judged into a match
 * result or a reason for having none, and stored under the run's number. At the end the slots are
 * dealt out to their levels.
 */
#include "app/sim/sim_runner.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "app/sim/progress_bar.h"
#include "engine/core/temp_dir.h"

namespace app::sim {

namespace {

// The arithmetic wraps at 64 bits, and each step can be undone, so two different inputs never give
// the same output.
uint64_t Mix(uint64_t x) {  // SplitMix64's finaliser
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t Fnv1a(std::string_view text) {
    uint64_t h = 0xCBF29CE484222325ull;
    // The loop variable is unsigned so that bytes above 127 are not sign-extended into the hash.
    for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ull;
    return h;
}

// The last two lines the child wrote: a program's error is often followed by a line of advice.
std::string LastOutput(const ChildOutcome& outcome) {
    std::vector<std::string> lines;
    // Walks back from the newest line, skips empty ones and inserts at the front, so the two lines
    // kept stay in the order they were written.
    for (auto it = outcome.tail.rbegin(); it != outcome.tail.rend() && lines.size() < 2; ++it)
        if (!it->empty()) lines.insert(lines.begin(), *it);
    if (lines.empty()) return "; no output";
    std::string out = "; last output: '" + lines[0] + "'";
    if (lines.size() > 1) out += " / '" + lines[1] + "'";
    return out;
}

// A fresh folder for one run's store; removed when the run has been judged.
std::optional<std::string> MakeDataDir(const std::string& root) {
    std::filesystem::path dir = engine::MakeTempDir("bumpa-sim", root);
    if (dir.empty()) return std::nullopt;
    return dir.string();
}

}  // namespace

uint64_t RunSeed(uint64_t seed, std::string_view level, int run) {
    // The inner Mix separates neighbouring seeds before the run is added. With a bare XOR, seed 1
    // run 3 and seed 2 run 0 would both give 2. Within one level, different runs always get
    // different seeds.
    return Mix(Mix(seed ^ Fnv1a(level)) ^ static_cast<uint64_t>(run));
}

std::vector<std::string> RunArguments(const SimPlan& plan, const std::string& level, uint64_t seed,
                                      const std::string& dataDir) {
    return {plan.bumpa,
            "--headless",
            "--autoplay",
            "--bot",
            plan.botMode,
            "--fast",
            "--offline",
            "--level",
            level,
            "--matches",
            "1",
            "--frames",
            std::to_string(plan.maxFrames),
            "--seed",
            std::to_string(seed),
            "--data-dir",
            dataDir};
}

std::variant<MatchResult, std::string> JudgeRun(const ChildOutcome& outcome, const std::string& level,
                                                const SimPlan& plan) {
    // The exit is judged before the output, so a result line from a child that ended badly does
    // not count.
    if (!outcome.ExitedCleanly()) return outcome.Describe(plan.timeoutSeconds) + LastOutput(outcome);
    if (outcome.resultLines.empty())
        return fmt::format("no result line within {} frames", plan.maxFrames) + LastOutput(outcome);
    std::string error;
    auto result = ParseResultLine(outcome.resultLines.front(), error);
    if (!result) return error;
    // Without this check another level's figures would land in this level's row.
    if (result->levelName != level)
        return "played " + result->levelName + " instead of " + level + ": '" + outcome.resultLines.front() +
               "'";
    return *result;
}

std::vector<LevelRuns> RunPlan(const SimPlan& plan, ProgressBar* progress, const std::atomic<bool>* stop) {
    std::vector<LevelRuns> levels;
    for (const std::string& name : plan.levels) levels.push_back({name, plan.runs, {}, {}});
    size_t runs = size_t(plan.runs);
    // Run number i stands for level i / runs and run i % runs, both from 0. With 20 runs per
    // level, 45 is run 5 of level 2.
    size_t count = levels.size() * runs;
    // Results arrive in any order; each goes to its slot so the table reads in run order.
    std::vector<std::optional<std::variant<MatchResult, std::string>>> slots(count);
    std::vector<std::string> dataDirs(count);
    std::vector<int> doneOfLevel(levels.size(), 0);
    int runsDone = 0, levelsDone = 0;

    auto make = [&](size_t i) {
        const std::string& level = levels[i / runs].name;
        uint64_t seed = RunSeed(plan.seed, level, int(i % runs));
        auto dir = MakeDataDir(plan.tempRoot);
        if (!dir) return ChildJob{{}, plan.timeoutSeconds};  // reported as a failed start
        dataDirs[i] = *dir;
        return ChildJob{RunArguments(plan, level, seed, *dir), plan.timeoutSeconds};
    };
    auto done = [&](size_t i, ChildOutcome outcome) {
        slots[i] = JudgeRun(outcome, levels[i / runs].name, plan);
        if (!dataDirs[i].empty()) {
            std::error_code ec;
            // The error code form does not throw, so a folder that cannot be removed does not cost
            // the run its result.
            std::filesystem::remove_all(dataDirs[i], ec);
        }
        ++runsDone;
        // Failed runs count as done too, otherwise their level would never be complete.
        if (++doneOfLevel[i / runs] == plan.runs) ++levelsDone;
        if (progress) progress->Update(levelsDone, runsDone);
    };
    auto tick = [&] {
        // The counts are unchanged here, but the rate and the time left move on with the clock.
        if (progress) progress->Update(levelsDone, runsDone);
    };
    if (progress) progress->Update(0, 0);
    // The callbacks hold references to this function's locals, so they must not be called after it
    // returns.
    RunChildren(count, plan.jobs, make, done, tick, stop);
    if (progress) progress->Finish();

    for (size_t i = 0; i < count; ++i) {
        LevelRuns& level = levels[i / runs];
        int run = int(i % runs);
        // A slot is still empty only if `done` was never called for that run. The seed is worked
        // out again exactly as in `make`, so the failure names the one the run has or would have
        // had.
        if (!slots[i]) {
            level.failures.push_back({run, RunSeed(plan.seed, level.name, run), "not run (interrupted)"});
        } else if (auto* r = std::get_if<MatchResult>(&*slots[i])) {
            level.results.push_back(*r);
        } else {
            level.failures.push_back(
                {run, RunSeed(plan.seed, level.name, run), std::get<std::string>(*slots[i])});
        }
    }
    return levels;
}

}  // namespace app::sim
