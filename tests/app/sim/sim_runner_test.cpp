/*
 * Covers a simulated run from its seed to its verdict. RunSeed and RunArguments prepare the game's
 * command line, RunChildren starts processes and hands back a ChildOutcome for each one that ran,
 * and JudgeRun turns such an outcome into a match result or a reason for failure. The first three
 * tests and the judging use made-up values and start nothing, while the ChildPool tests start real
 * system programs, so they depend on a POSIX shell and on time limits.
 */
#include "app/sim/sim_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/sim/child_pool.h"

namespace {

using app::sim::ChildJob;
using app::sim::ChildOutcome;

TEST(SimRunner, RunSeedsDependOnTheSeedTheLevelAndTheRunOnly) {
    std::set<uint64_t> seen;
    // Two levels of 50 runs have to give 100 different seeds, since the set drops duplicates.
    for (const char* level : {"Meadow", "Desert"})
        for (int run = 0; run < 50; ++run) seen.insert(app::sim::RunSeed(1, level, run));
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(app::sim::RunSeed(1, "Meadow", 3), app::sim::RunSeed(1, "Meadow", 3));
    EXPECT_NE(app::sim::RunSeed(1, "Meadow", 3), app::sim::RunSeed(2, "Meadow", 3));
}

TEST(SimRunner, TheGameIsAskedForOneBotMatchOfTheLevelWithinTheFrameBound) {
    app::sim::SimPlan plan;
    plan.bumpa = "/opt/b/bumpa";
    // Comes out as the value of --frames, which bounds a match that never ends.
    plan.maxFrames = 900;
    auto args = app::sim::RunArguments(plan, "Lagoon", 77, "/tmp/d");
    EXPECT_EQ(args, (std::vector<std::string>{"/opt/b/bumpa", "--headless", "--autoplay", "--bot", "hungry",
                                              "--fast", "--offline", "--level", "Lagoon", "--matches", "1",
                                              "--frames", "900", "--seed", "77", "--data-dir", "/tmp/d"}));
}

// Whatever went wrong, the run is a failure with its reason, never a result and never dropped.
TEST(SimRunner, JudgesEveryWayARunCanFail) {
    app::sim::SimPlan plan;
    // Both limits are quoted in the reasons expected below, 'within 600 frames' and 'after 30 s'.
    plan.maxFrames = 600;
    plan.timeoutSeconds = 30;
    const std::string good =
        "Level 1 (Meadow) result: won, 12.50 s, upgrade level 2, peak upgrade level 2, 1 eliminated, first "
        "contact none";
    struct Case {
        // Written as end, status, result lines, tail and wall seconds. The status is an exit code
        // for Exited and a signal number for Signalled. In the second case the blank tail lines
        // are dropped and the others joined with ' / '.
        ChildOutcome outcome;
        std::string reason;  // empty: a result
    } cases[] = {
        {{ChildOutcome::End::Exited, 0, {good}, {good}, 1}, ""},
        {{ChildOutcome::End::Exited,
          2,
          {},
          {"", "bumpa: --level: unknown level 'Moon'", "Run with --help", ""},
          1},
         "exited with status 2; last output: 'bumpa: --level: unknown level 'Moon'' / 'Run with --help'"},
        {{ChildOutcome::End::Signalled, SIGSEGV, {}, {}, 1}, "killed by signal 11"},
        {{ChildOutcome::End::TimedOut, SIGKILL, {}, {"frame"}, 30},
         "still running after 30 s, killed; last output"},
        {{ChildOutcome::End::Exited, 0, {}, {"Match started"}, 1},
         "no result line within 600 frames; last output: 'Match started'"},
        {{ChildOutcome::End::Exited, 0, {"Level 1 (Meadow) result: tie"}, {}, 1}, "not a match result line"},
        {{ChildOutcome::End::Exited,
          0,
          {"Level 1 (Desert) result: won, 1.00 s, upgrade level 2, peak upgrade level 2, 1 eliminated, first "
           "contact none"},
          {},
          1},
         "played Desert instead of Meadow"},
        // A crash after the result still counts as a crash.
        {{ChildOutcome::End::Signalled, SIGABRT, {good}, {}, 1}, "killed by signal 6"},
    };
    for (const auto& c : cases) {
        auto judged = app::sim::JudgeRun(c.outcome, "Meadow", plan);
        if (c.reason.empty()) {
            // The kind has to be asserted before std::get, which throws when the variant holds the
            // other one.
            ASSERT_TRUE(std::holds_alternative<app::sim::MatchResult>(judged))
                << std::get<std::string>(judged);
            EXPECT_EQ(std::get<app::sim::MatchResult>(judged).seconds, 12.5);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<std::string>(judged)) << c.reason;
        EXPECT_NE(std::get<std::string>(judged).find(c.reason), std::string::npos)
            << std::get<std::string>(judged);
    }
}

// Real processes, two at a time: output collected per child, exit codes and signals told apart, a child
// past its time killed, a program that does not exist reported.
TEST(ChildPool, RunsRealChildrenAndReportsHowEachEnded) {
    // The number after each command is its time limit in seconds. Only the sleep of 30 s with a
    // limit of 0.3 s is meant to run into it. In the third job $$ is the shell's own process id,
    // so the shell kills itself.
    std::vector<ChildJob> jobs = {
        {{"/bin/sh", "-c",
          "echo 'Level 1 (Meadow) result: won, 1.00 s, upgrade level 0, peak upgrade level 0, 1 eliminated, "
          "first contact none'; echo done"},
         30},
        {{"/bin/sh", "-c", "echo oops >&2; exit 3"}, 30},
        {{"/bin/sh", "-c", "kill -SEGV $$"}, 30},
        {{"/bin/sleep", "30"}, 0.3},
        {{"/nonexistent/bumpa"}, 30},
        {{"/bin/sh", "-c", "printf 'no newline at the end'"}, 30},
    };
    // Keyed by job index, because children running side by side can end in a different order from
    // the one they started in.
    std::map<size_t, ChildOutcome> outcomes;
    int ticks = 0;
    app::sim::RunChildren(
        jobs.size(), 2, [&](size_t i) { return jobs[i]; },
        [&](size_t i, ChildOutcome o) { outcomes[i] = std::move(o); }, [&] { ++ticks; });
    ASSERT_EQ(outcomes.size(), jobs.size());
    EXPECT_TRUE(outcomes[0].ExitedCleanly());
    EXPECT_EQ(outcomes[0].resultLines.size(), 1u);
    EXPECT_EQ(outcomes[0].tail.back(), "done");
    EXPECT_EQ(outcomes[1].end, ChildOutcome::End::Exited);
    EXPECT_EQ(outcomes[1].status, 3);
    // Text written to stderr is collected in the tail as well.
    EXPECT_EQ(outcomes[1].tail, std::vector<std::string>{"oops"});
    EXPECT_TRUE(outcomes[1].resultLines.empty());
    EXPECT_EQ(outcomes[2].end, ChildOutcome::End::Signalled);
    EXPECT_EQ(outcomes[2].status, SIGSEGV);
    EXPECT_EQ(outcomes[3].end, ChildOutcome::End::TimedOut);
    // Well below the 30 s the sleep would take, so the child was killed and not waited for.
    EXPECT_LT(outcomes[3].wallSeconds, 10);
    EXPECT_EQ(outcomes[4].end, ChildOutcome::End::SpawnFailed);
    EXPECT_NE(outcomes[4].Describe(30).find("could not be started"), std::string::npos);
    // Output that ends without a newline still counts as a last line and isn't lost.
    EXPECT_EQ(outcomes[5].tail, std::vector<std::string>{"no newline at the end"});
    EXPECT_GT(ticks, 0);
}

// The first tick sets the flag while two of the five jobs are running. Those two are reported as
// Stopped, and the three that never started get no callback, so ends has two entries, not five.
// The limit of 60 s is longer than the sleep, so a timeout can't be what ends them.
TEST(ChildPool, AStopKillsRunningChildrenAndSkipsTheRest) {
    std::atomic<bool> stop{false};
    std::vector<ChildOutcome::End> ends;
    app::sim::RunChildren(
        5, 2,
        [](size_t) {
            return ChildJob{{"/bin/sleep", "30"}, 60};
        },
        [&](size_t, ChildOutcome o) { ends.push_back(o.end); }, [&] { stop = true; }, &stop);
    EXPECT_EQ(ends, (std::vector<ChildOutcome::End>{ChildOutcome::End::Stopped, ChildOutcome::End::Stopped}));
}

}  // namespace
