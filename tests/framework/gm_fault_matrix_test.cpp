// Nothing reported is lost when the way to the server fails: each fault of the table hits the first sends
// of progress and session data; once it clears, the server holds every progress record and every session
// entry the client made, each entry once. A client killed in the middle of a send is the last case.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gm_reporting_support.h"

namespace {

using gmtest::Fault;

struct FaultCase {
    const char* name;
    Fault fault;
    /// Whether the server stored what was sent before the answer went wrong.
    bool stored;
    /// The server is not there at all.
    bool down;
};

class GmFaultMatrixTest : public gmtest::GmReportingTest, public testing::WithParamInterface<FaultCase> {
protected:
    /// Two levels (3 s won, 2 s lost) and play time reported at a pause and by the 30 s interval.
    void Play() {
        Progress().StartProgress();
        StepSeconds(3);
        Progress().StopProgress(1);
        Progress().StartProgress();
        StepSeconds(2);
        Progress().StopProgress(0);
        StepSeconds(2);
        Pause(true);
        Pause(false);
        StepSeconds(31);
    }
    void ExpectEverythingStoredOnce() {
        auto totals = Totals();
        EXPECT_EQ(totals["GameStart1"].stepCount, 1);
        EXPECT_EQ(totals["L0011"].stepCount, 1);
        EXPECT_EQ(totals["L0011"].stepDuration, 3);
        EXPECT_EQ(totals["L0020"].stepCount, 1);
        EXPECT_EQ(totals["L0020"].stepDuration, 2);
        auto [made, seconds] = EntriesMade();
        auto entries = Store().SessionEntries(KestroGM::KesGm::PlayerId());
        EXPECT_GE(made, 1);
        EXPECT_EQ(static_cast<int>(entries.size()), made) << log.Dump();
        int64_t stored = 0;
        for (const auto& e : entries) {
            stored += e.entry.duration;
            EXPECT_TRUE(e.confirmed) << e.entry.key;
        }
        EXPECT_EQ(stored, seconds);
    }
};

TEST_P(GmFaultMatrixTest, EveryRecordArrivesOnceTheFaultClears) {
    const FaultCase& c = GetParam();
    StartServerAndPeer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    ASSERT_TRUE(StepUntilDelivered());
    ShortenTimeouts(2);
    peer->stallMs = 2600;
    if (c.down) {
        peer->Stop();
    } else {
        peer->Script("updatePlayerProgress", {c.fault, c.stored}, 2);
        peer->Script("updateSessionData", {c.fault, c.stored}, 2);
        // A session 200 counts whatever its body says, so a mangled answer must come from a server that
        // stored.
        peer->Script("updateSessionDataSuccess", {c.fault, c.stored}, 1);
    }
    Play();
    if (c.down) {
        ASSERT_TRUE(StepUntil([&] {
            return log.Contains("UpdatePlayerProgress REJECTED!") &&
                   log.Contains("ReportSessionForNewMarketing FAILED!");
        })) << log.Dump();
        EXPECT_FALSE(AllDelivered());
        peer->Restart();
    }
    ASSERT_TRUE(StepUntilDelivered(std::chrono::seconds(40))) << log.Dump();
    ExpectEverythingStoredOnce();
}

INSTANTIATE_TEST_SUITE_P(Faults, GmFaultMatrixTest,
                         testing::Values(FaultCase{"ServerDown", Fault::Forward, false, true},
                                         FaultCase{"Status500", Fault::Status500, false, false},
                                         FaultCase{"StallPastTheTimeout", Fault::Stall, true, false},
                                         FaultCase{"GarbageBody", Fault::Garbage, true, false},
                                         FaultCase{"CodeMinusOne", Fault::CodeMinusOne, false, false}),
                         [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(GmFaultMatrixTest, AClientKilledInTheMiddleOfASendLosesNothingAndDuplicatesNoEntry) {
    // The child is forked before any thread starts here (a lock held by another thread at the fork would
    // stay held in the child for ever), and learns the peer's address through a pipe. An open database
    // must not cross a fork either; each process opens its own.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    runtime.reset();
    engine::Preferences::Close();
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(pipeFds[1]);
        std::string url;
        char c;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n') url += c;
        runtime = std::make_unique<engine::Runtime>();
        engine::Preferences::Open(dir / "prefs.db");
        BootClient(false, url);
        if (!StepUntil([] {
                return KestroGM::KesGm::IsInitialized() && KestroGM::KesGmControllerBase::IsInitialized();
            }))
            _exit(2);
        Progress().StartProgress();  // the game start record goes out and hangs
        StepSeconds(2);
        Progress().StopProgress(1);  // waits behind it
        StepSeconds(3);
        Pause(true);  // a session entry goes out and hangs
        StepUntil([] { return false; }, std::chrono::seconds(30));
        _exit(3);
    }
    close(pipeFds[0]);
    StartServerAndPeer();
    // The game start record and the session entry reach the server; their answers never come back.
    peer->Script("updatePlayerProgress", {Fault::Hold, true}, 1);
    peer->Script("updateSessionData", {Fault::Hold, true}, 1);
    std::string url = peer->TrackerUrl() + "\n";
    ASSERT_EQ(write(pipeFds[1], url.data(), url.size()), static_cast<ssize_t>(url.size()));
    close(pipeFds[1]);
    bool seen = peer->WaitSeen("updatePlayerProgress", 1, std::chrono::seconds(30)) &&
                peer->WaitSeen("updateSessionData", 1, std::chrono::seconds(30));
    // Give the child the moment to store what it did after the session send left.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(seen) << "the child never reached the sends; its status " << status;
    ASSERT_TRUE(WIFSIGNALED(status));
    peer->Stop();
    peer->Restart();

    runtime = std::make_unique<engine::Runtime>();
    Relaunch();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    ASSERT_TRUE(StepUntilDelivered()) << log.Dump();
    auto totals = Totals();
    EXPECT_EQ(totals["GameStart1"].stepCount, 1) << "the batch the server had stored came again, kept once";
    EXPECT_EQ(totals["L0011"].stepCount, 1);
    EXPECT_EQ(totals["L0011"].stepDuration, 2);
    auto entries = Store().SessionEntries(KestroGM::KesGm::PlayerId());
    ASSERT_EQ(entries.size(), 1u) << "the entry the server had stored came again and was kept once";
    EXPECT_EQ(entries[0].entry.duration, 5) << "the 5 s played before the pause";
    EXPECT_TRUE(entries[0].confirmed);
}

}  // namespace
