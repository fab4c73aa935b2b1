/*
 * Runs the built bumpa-sim program as a child process and judges it from outside, by its exit
 * status, its output and the chart it writes. One test goes through a shell pipe to read how a bad
 * timeout is refused. The other starts it three times through RunSim, which keeps the child's
 * output lines except the one naming the chart, and compares the resulting tables as whole
 * strings.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/sim/child_pool.h"
#include "support/bin_dir.h"
#include "support/temp_dir.h"

namespace {

struct SimRun {
    app::sim::ChildOutcome outcome;
    std::string table;
};

// The real simulator running the real game beside it: two short levels, two runs each.
SimRun RunSim(int jobs, const std::filesystem::path& chart) {
    std::vector<std::string> argv = {testing_support::BinDir() + "/bumpa-sim",
                                     "--levels",
                                     "Meadow,Desert",
                                     "--runs",
                                     "2",
                                     "--seed",
                                     "7",
                                     "--jobs",
                                     std::to_string(jobs),
                                     "--max-frames",
                                     "7200",
                                     "--chart",
                                     chart.string()};
    SimRun run;
    app::sim::RunChildren(
        1, 1,
        [&](size_t) {
            // The 280 is the child's time limit in seconds, and the test passes the same number to
            // Describe when it explains a failure.
            return app::sim::ChildJob{argv, 280, 1000};
        },
        [&](size_t, app::sim::ChildOutcome o) { run.outcome = std::move(o); }, nullptr);
    // The table is stdout; the closing summary on stderr names the time taken, which differs run to run.
    for (const std::string& line : run.outcome.tail)
        if (!line.ends_with(chart.string())) run.table += line + "\n";
    return run;
}

TEST(BumpaSim, ATimeoutThatIsNotANumberOfSecondsIsRefused) {
    // One value is no number, one is finite but below the lower bound of 1, and one is above any
    // bound.
    for (const char* value : {"nan", "0.5", "inf"}) {
        // popen reads only stdout, so stderr is folded into it to catch the message on either
        // stream.
        std::string command = testing_support::BinDir() + "/bumpa-sim --runs 1 --timeout " + value + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        // The output is read to its end first, so the child can't block on a full pipe. The result
        // is a wait status, which has to be decoded before it is compared with 2.
        int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << value << ": " << output;
        EXPECT_NE(output.find(std::string("--timeout: expected seconds from 1 to 1e7, not '") + value + "'"),
                  std::string::npos)
            << output;
    }
}

TEST(BumpaSim, TheSameSeedGivesTheSameTableTwiceAndWhateverTheJobCount) {
    auto dir = testing_support::MakeTempDir("bumpa-sim-run");
    ASSERT_FALSE(dir.empty());
    SimRun first = RunSim(1, dir / "a.svg");
    ASSERT_TRUE(first.outcome.ExitedCleanly()) << first.outcome.Describe(280) << "\n" << first.table;
    // The newline and the space tie the match to a row that starts with the level's name, not to a
    // mention elsewhere.
    EXPECT_NE(first.table.find("\nMeadow "), std::string::npos) << first.table;
    EXPECT_LT(first.table.find("\nMeadow "), first.table.find("\nDesert ")) << first.table;
    EXPECT_EQ(first.table.find("Failed runs"), std::string::npos) << first.table;
    SimRun again = RunSim(1, dir / "b.svg");
    // Two jobs may finish in any order, so an equal table shows that the order of finishing
    // doesn't leak into it.
    SimRun parallel = RunSim(2, dir / "c.svg");
    EXPECT_EQ(again.table, first.table);
    EXPECT_EQ(parallel.table, first.table);

    std::ifstream svg(dir / "c.svg");
    std::stringstream text;
    text << svg.rdbuf();
    EXPECT_NE(text.str().find("1. Meadow"), std::string::npos);
    EXPECT_NE(text.str().find("</svg>"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
