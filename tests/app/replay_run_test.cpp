// The game executable records a scripted run and replays it, as a tester would run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/bin_dir.h"
#include "support/temp_dir.h"

namespace {

// What a run leaves behind. A code of -1 means there was no exit code to take: the pipe did not
// open or the shell did not exit normally.
struct Result {
    int code = -1;
    std::string output;
};

// Runs the executable through the shell, waits for it and returns its exit code and output.
// Without window it runs headless at full speed. The arguments reach the shell unquoted, so paths
// among them must hold no spaces.
Result Bumpa(const std::string& args, bool window = false) {
    // The window's system libraries keep a few allocations to the end, which the leak checker would count.
    std::string command = window
                              ? "ASAN_OPTIONS=detect_leaks=0 " + testing_support::BinDir() + "/bumpa " + args
                              : testing_support::BinDir() + "/bumpa --headless --fast " + args;
    // Standard error joins the output, so a message is found whichever stream it was written to.
    command += " 2>&1";
    Result r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
    // The pipe is read to its end first; a child still writing into a full pipe could not finish
    // while pclose() waits for it.
    int status = ::pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Returns the 16 hex digits after "State digest: ", or an empty string if there are none. Two
// missing digests would compare equal, so several tests first make sure that the recorded one is
// not empty.
std::string Digest(const std::string& output) {
    std::smatch m;
    return std::regex_search(output, m, std::regex("State digest: ([0-9a-f]{16})")) ? m[1].str() : "";
}

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Gives each test its own temporary folder, holding the drag script that some runs take as
// --input, and removes it with everything the runs saved there.
class ReplayRun : public testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("bumpa-replay-test");
        ASSERT_FALSE(dir.empty());
        // One drag: down, a circle of moves, up at frame 330; the run goes on to 450.
        std::string script = "{\"frame\": 130, \"type\": \"down\", \"x\": 270, \"y\": 700}\n";
        // i runs from 1 to 199, so the moves fill frames 131 to 329, between the press at 130 and
        // the release at 330. At 0.05 radians a frame the pointer covers 9.95 radians, a little
        // over one and a half turns, 80 away from (270, 700).
        for (int i = 1; i < 200; ++i)
            script += "{\"frame\": " + std::to_string(130 + i) +
                      ", \"type\": \"drag\", \"x\": " + std::to_string(270 + 80 * std::cos(i * 0.05)) +
                      ", \"y\": " + std::to_string(700 + 80 * std::sin(i * 0.05)) + "}\n";
        script += "{\"frame\": 330, \"type\": \"up\", \"x\": 270, \"y\": 700}\n";
        Write(dir / "drag.jsonl", script);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Creates a data folder of this name inside dir and returns the argument for it. The leading
    // space lets it be appended straight to other arguments.
    std::string Data(const char* name) {
        std::filesystem::create_directories(dir / name);
        return " --data-dir " + (dir / name).string();
    }

    std::filesystem::path dir;
};

TEST_F(ReplayRun, ARecordedRunReplaysToItsDigestAndAnEventMovedByAFrameDoesNot) {
    std::string rec = (dir / "r.jsonl").string();
    Result recorded = Bumpa("--frames 450 --seed 5 --input " + (dir / "drag.jsonl").string() + " --record " +
                            rec + Data("rec"));
    ASSERT_EQ(recorded.code, 0) << recorded.output;
    std::string digest = Digest(recorded.output);
    ASSERT_FALSE(digest.empty()) << recorded.output;
    EXPECT_NE(recorded.output.find("player 'Girl'"), std::string::npos) << recorded.output;
    std::string text = Read(rec);
    EXPECT_NE(text.find("\"seed\":5"), std::string::npos);
    // The end line must hold the digest the run printed, since a replay's final state is compared
    // with it.
    EXPECT_NE(text.find("{\"end\":450,\"digest\":\"" + digest + "\"}"), std::string::npos);

    // In a fresh temporary data folder: the recording's own folder is not touched.
    Result replayed = Bumpa("--replay " + rec);
    // Neither a seed nor a frame count was passed: the header holds seed 5 and the end line frame
    // 450.
    EXPECT_EQ(replayed.code, 0) << replayed.output;
    EXPECT_EQ(Digest(replayed.output), digest) << replayed.output;

    // The release one frame later: the girl runs one frame longer.
    std::string moved = std::regex_replace(text, std::regex("\\{\"frame\":330,\"pointer\":\"up\""),
                                           "{\"frame\":331,\"pointer\":\"up\"");
    // Without a match regex_replace returns the text unchanged, and the run below would only
    // repeat the good replay.
    ASSERT_NE(moved, text);
    Write(dir / "moved.jsonl", moved);
    Result changed = Bumpa("--replay " + (dir / "moved.jsonl").string());
    // Code 1 is for a replay that ran but ended in another state; a replay refused before it plays
    // gives 2, as the tests below show.
    EXPECT_EQ(changed.code, 1) << changed.output;
    EXPECT_NE(Digest(changed.output), digest);
    EXPECT_NE(
        changed.output.find("the replay ended in another state than its recording (" + digest + ") did"),
        std::string::npos)
        << changed.output;
}

TEST_F(ReplayRun, ARecordingThatCannotBeWrittenFailsTheRun) {
    Result r = Bumpa("--frames 3 --record /dev/full" + Data("full"));
    EXPECT_NE(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("bumpa: /dev/full: cannot be written"), std::string::npos) << r.output;
}

// In the window too the recording steps 1/60 s a frame, so a window replay and a headless one reach its
// state.
TEST_F(ReplayRun, AWindowRecordingReplaysInTheWindowAndHeadless) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    std::string rec = (dir / "w.jsonl").string();
    // The run stops at frame 170, 40 frames into the drag, so the script's later moves and its
    // release are not reached and the digest is taken with the pointer still down.
    Result recorded = Bumpa("--window 540x960 --frames 170 --input " + (dir / "drag.jsonl").string() +
                                " --record " + rec + Data("rec"),
                            true);
    ASSERT_EQ(recorded.code, 0) << recorded.output;
    std::string digest = Digest(recorded.output);
    ASSERT_FALSE(digest.empty()) << recorded.output;
    Result window = Bumpa("--replay " + rec, true);
    EXPECT_EQ(window.code, 0) << window.output;
    EXPECT_EQ(Digest(window.output), digest) << window.output;
    Result headless = Bumpa("--replay " + rec);
    EXPECT_EQ(headless.code, 0) << headless.output;
    EXPECT_EQ(Digest(headless.output), digest) << headless.output;
}

// The bot's choices come from its own generator; its pointer events alone bring the replay to its state.
TEST_F(ReplayRun, AnAutoplayRunReplaysWithoutTheBotToItsDigest) {
    std::string rec = (dir / "a.jsonl").string();
    Result recorded = Bumpa("--autoplay --frames 3000 --seed 1 --record " + rec + Data("rec"));
    ASSERT_EQ(recorded.code, 0) << recorded.output;
    // Shows that the bot got as far as the second level, so the replay has to carry the game
    // through a change of level too.
    EXPECT_NE(recorded.output.find("  Level 2 ("), std::string::npos) << recorded.output;
    Result replayed = Bumpa("--replay " + rec);
    EXPECT_EQ(replayed.code, 0) << replayed.output;
    EXPECT_EQ(Digest(replayed.output), Digest(recorded.output)) << replayed.output;
    // The file already supplies the pointer events, so asking for the bot as well is refused.
    EXPECT_EQ(Bumpa("--replay " + rec + " --autoplay").code, 2);
}

TEST_F(ReplayRun, AnotherBuildsReplayOrABrokenFileIsRefused) {
    std::string rec = (dir / "r.jsonl").string();
    ASSERT_EQ(Bumpa("--frames 5 --record " + rec + Data("rec")).code, 0);
    std::string text = Read(rec);
    // Only the version text is replaced; the rest stays as recorded, so the refusal comes from the
    // build comparison alone.
    std::string other =
        std::regex_replace(text, std::regex("\"version\":\"[^\"]*\""), "\"version\":\"0.9 (old)\"");
    Write(dir / "other.jsonl", other);
    Result refused = Bumpa("--replay " + (dir / "other.jsonl").string());
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.output.find("other.jsonl was recorded by build 0.9 (old); this is build "),
              std::string::npos)
        << refused.output;

    Write(dir / "broken.jsonl",
          text.substr(0, text.find('\n') + 1) + "{\"frame\": 3, \"pointer\": \"down\"\n");
    Result broken = Bumpa("--replay " + (dir / "broken.jsonl").string());
    EXPECT_EQ(broken.code, 2);
    EXPECT_NE(broken.output.find("broken.jsonl:2: not a JSON object"), std::string::npos) << broken.output;

    Result combined = Bumpa("--replay " + rec + " --seed 3");
    EXPECT_EQ(combined.code, 2);
    EXPECT_NE(combined.output.find("--replay plays what its file holds; it cannot take --seed"),
              std::string::npos);
}

TEST_F(ReplayRun, ABugReportCarriesTheSessionsReplayAndItsState) {
    // No --record is given here: the report must contain a replay of the session all the same.
    Result run = Bumpa("--frames 400 --input " + (dir / "drag.jsonl").string() + " --bug-report" + Data("d"));
    ASSERT_EQ(run.code, 0) << run.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.output, m, std::regex("Bug report saved in (\\S+)"))) << run.output;
    std::filesystem::path report = m[1].str();
    EXPECT_EQ(report.parent_path(), dir / "d" / "bug-reports");
    EXPECT_NE(Read(report / "log.txt").find("Match started"), std::string::npos);
    // state.txt carries the same "State digest: " text as the program's output, so Digest() reads
    // both.
    std::string state = Read(report / "state.txt");
    std::string digest = Digest(state);
    ASSERT_FALSE(digest.empty()) << state;

    // Playing the report's replay must lead to the very state that the report describes.
    Result replayed = Bumpa("--replay " + (report / "replay.jsonl").string());
    EXPECT_EQ(replayed.code, 0) << replayed.output;
    EXPECT_EQ(Digest(replayed.output), digest) << replayed.output;
}

}  // namespace
