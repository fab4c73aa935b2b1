// Level progress: steps, the level counter, merging, the waiting list, retries and persistence, against the
// real local GM server.
#include <gtest/gtest.h>

#include <limits>

#include "gm_reporting_support.h"

namespace {

using engine::Preferences;
using KestroGM::KesGmPlayerProgress;

// A test follows records along one path: StartProgress opens a running step, StopProgress turns it
// into a finished record, and the coroutine gmSendProgress sends finished records as a batch. A
// record that finishes while a batch is still unsent goes to the waiting list instead of joining
// it. A record's key is the step's key plus a result digit, so L0011 is level 1 passed and L0030
// is level 3 failed. Records under the same key are merged by adding their counts and durations.
class GmProgressTest : public gmtest::GmReportingTest {};

TEST_F(GmProgressTest, LevelsAreReportedWithTheirResultAndMoveTheCounter) {
    StartServer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    auto& progress = Progress();
    EXPECT_TRUE(progress.IsRunning("GameStart")) << "a first launch tracks the game start";

    // With no level given, StartProgress takes the level from the counter. It also finishes the
    // GameStart step as a success, which is where the record GameStart1 below comes from.
    progress.StartProgress();
    EXPECT_FALSE(progress.IsRunning("GameStart"));
    EXPECT_TRUE(progress.IsRunning("L001"));
    StepSeconds(3);
    progress.StopProgress(1);
    EXPECT_EQ(progress.Level(), 2);
    progress.StartProgress();
    StepSeconds(2);
    progress.StopProgress(2);
    EXPECT_EQ(progress.Level(), 3) << "status 2 counts the level although it failed";
    // The counter now stands at 3, so this attempt is tracked as L003. Status 0 leaves the counter
    // alone, so the same level would come up next.
    progress.StartProgress();
    StepSeconds(1);
    progress.StopProgress(0);
    EXPECT_EQ(progress.Level(), 3);
    ASSERT_TRUE(StepUntilDelivered()) << log.Dump();

    auto totals = Totals();
    // The game start and three levels make four keys. Level 2 ended with status 2, which moved the
    // counter like a success, yet its digit is 0: the key is L0020, not L0022.
    ASSERT_EQ(totals.size(), 4u);
    EXPECT_EQ(totals["GameStart1"].stepCount, 1);
    EXPECT_EQ(totals["L0011"].stepCount, 1);
    EXPECT_EQ(totals["L0011"].stepDuration, 3);
    EXPECT_EQ(totals["L0020"].stepDuration, 2) << "status 2 is recorded as a failure";
    EXPECT_EQ(totals["L0030"].stepDuration, 1);

    // The game start is tracked once per installation.
    Relaunch();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    EXPECT_FALSE(Progress().IsRunning("GameStart"));
    EXPECT_EQ(Progress().Level(), 3);

    // A counter stored at its top stays there instead of wrapping to a negative level.
    Preferences::SetInt("gmProgressLevel", std::numeric_limits<int>::max());
    // The level is read from the stored value when it is used, so setting the preference takes
    // effect without a relaunch. A success would otherwise add 1, which an int at its maximum
    // cannot hold.
    Progress().StartProgress();
    Progress().StopProgress(1);
    EXPECT_EQ(Progress().Level(), std::numeric_limits<int>::max());
}

TEST_F(GmProgressTest, RefusedCallsAreLoggedAndChangeNothing) {
    KestroGM::KesGm::Construct({});
    auto& progress = Progress();
    const std::string options =
        "Stop progress could not be initiated. Please send one of the following options";
    // With one argument StopProgress takes a status and uses the counter's level; with two it
    // takes the level first, then the status. So StopProgress(1, -1) fails on its status,
    // StopProgress(0, 1) fails on its level, and StopProgress(7, 1) passes both checks but finds
    // no running step.
    struct Case {
        std::function<void()> call;
        std::string line;
    } cases[] = {
        {[&] { progress.StopProgress(3); }, options},
        {[&] { progress.StopProgress(1, -1); }, options},
        {[&] { progress.StopProgress(0, 1); }, "Level can NOT be lower than 1!"},
        {[&] { progress.StartProgress(0); }, "Level can NOT be lower than 1!"},
        {[&] { progress.PauseProgress(-2); }, "Level can NOT be lower than 1!"},
        {[&] { progress.StopProgress(7, 1); }, "Player progress with key L007 does NOT exist!"},
        {[&] { progress.ResumeProgress(7); }, "Player progress with key L007 does NOT exist!"},
    };
    for (auto& c : cases) {
        // Several rows expect the same line, so the log is emptied first; otherwise a row could
        // pass on a line left by an earlier one.
        log.Clear();
        c.call();
        EXPECT_TRUE(log.Contains(c.line)) << c.line << "\n" << log.Dump();
        EXPECT_EQ(progress.Level(), 1);
        EXPECT_EQ(progress.FinalizedRecords().Count(), 0);
    }
    progress.StartProgress(1);
    log.Clear();
    progress.StartProgress(1);
    EXPECT_TRUE(log.Contains("Same progress with key: L001is ALREADY being tracked!")) << log.Dump();
}

TEST_F(GmProgressTest, UnsentFailuresMergeAndSurviveARestartWithoutTheServer) {
    StartServerAndPeer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    Progress().StartProgress();  // the game start record goes out now
    ASSERT_TRUE(StepUntilDelivered()) << log.Dump();
    peer->Stop();

    // The first failure goes out and stays the batch of its key; the two after it wait and merge.
    for (int seconds : {2, 3, 4}) {
        Progress().StartProgress(3);
        StepSeconds(seconds);
        Progress().StopProgress(3, 0);
        // The send has to end before the next attempt starts, so that its failure is already
        // known. The batch stays pending even when no coroutine runs, which is why the later
        // records may not join it.
        StepUntil([] { return !KestroCoroutine::CoroutineController::IsCoroutineRunning("gmSendProgress"); });
    }
    EXPECT_EQ(Progress().FinalizedRecords().At("L0030").stepDuration, 2);
    // The waiting list is parsed from the preferences and not read from memory, since the stored
    // copy is what survives the relaunch below. It holds the second and third attempts merged:
    // count 1 + 1 = 2, duration 3 + 4 = 7.
    KesGmPlayerProgress::ProgressDictionary waiting;
    ASSERT_TRUE(waiting.FromJson(
        nlohmann::json::parse(Preferences::GetString(KesGmPlayerProgress::WaitingPlayerProgressKey))));
    EXPECT_EQ(waiting.At("L0030").stepCount, 2);
    EXPECT_EQ(waiting.At("L0030").stepDuration, 7);
    EXPECT_TRUE(log.Contains("UpdatePlayerProgress REJECTED!")) << log.Dump();

    // A new launch with the server back sends the stored record after the handshake.
    peer->Restart();
    Relaunch();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    ASSERT_TRUE(StepUntilDelivered()) << log.Dump();
    auto totals = Totals();
    // The pending batch and the waiting record add up: 1 + 2 = 3 attempts and 2 + 7 = 9 seconds.
    EXPECT_EQ(totals["L0030"].stepCount, 3);
    EXPECT_EQ(totals["L0030"].stepDuration, 9);
    // Level 1 was started at the top of the test but never stopped, so no success may be counted
    // for it.
    EXPECT_EQ(totals["L0011"].stepCount, 0);
}

TEST_F(GmProgressTest, RecordsFinishedDuringASendWaitAndAreStoredUntilSent) {
    StartServerAndPeer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    ShortenTimeouts(2);
    peer->stallMs = 2600;
    // The scripted faults are used up in order, one request each: the first send gets code -1 and
    // its retry stalls.
    peer->Script("updatePlayerProgress", {gmtest::Fault::CodeMinusOne}, 1);
    peer->Script("updatePlayerProgress", {gmtest::Fault::Stall}, 1);
    Progress().StartProgress();
    // The request has to be seen first. Before the send has begun, the next wait could be
    // satisfied by a coroutine that has not started yet.
    StepUntil([&] { return peer->Seen("updatePlayerProgress") >= 1; });
    StepUntil([] { return !KestroCoroutine::CoroutineController::IsCoroutineRunning("gmSendProgress"); });
    EXPECT_TRUE(log.Contains("UpdatePlayerProgress REJECTED!")) << "code -1 is retried";

    // The retry 10 s later stalls; a level finished meanwhile waits behind it, and is already stored.
    StepSeconds(10.1);
    ASSERT_TRUE(KestroCoroutine::CoroutineController::IsCoroutineRunning("gmSendProgress"));
    StepSeconds(1);
    Progress().StopProgress(1);
    ASSERT_EQ(Progress().WaitingRecords().size(), 1u);
    std::string stored = Preferences::GetString(KesGmPlayerProgress::PlayerProgressKey);
    std::string waiting = Preferences::GetString(KesGmPlayerProgress::WaitingPlayerProgressKey);
    EXPECT_NE(stored.find("GameStart"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("L001"), std::string::npos) << "the batch out keeps what it held: " << stored;
    EXPECT_NE(waiting.find("L001"), std::string::npos) << waiting;
    // The batch's key is stored along with the batch, so the key of the pending records is still
    // known after a relaunch.
    EXPECT_EQ(Preferences::GetString(KesGmPlayerProgress::BatchKeyKey), Progress().BatchKey());
    EXPECT_FALSE(Progress().BatchKey().empty());

    ASSERT_TRUE(StepUntilDelivered()) << log.Dump();
    auto totals = Totals();
    // GameStart went out at least twice, yet it must be counted once.
    EXPECT_EQ(totals["GameStart1"].stepCount, 1);
    EXPECT_EQ(totals["L0011"].stepCount, 1);
    EXPECT_TRUE(log.Contains("Adding Waiting Progress: L0011 to Finalized Dictionary"));
}

// A readable refusal will not change on a resend: the batch is dropped with an error line and the records
// after it still get through. A server fault is retried with the same key.
TEST_F(GmProgressTest, ARefusedBatchIsDroppedAndAServerFaultIsRetried) {
    StartServerAndPeer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    peer->Script("updatePlayerProgress", {gmtest::Fault::Status400}, 1);
    peer->Script("updatePlayerProgress", {gmtest::Fault::Status500}, 1);
    Progress().StartProgress();  // GameStart goes out and is refused
    ASSERT_TRUE(StepUntil([&] {
        return log.Contains("Progress records the server refused are dropped: GameStart1");
    })) << log.Dump();
    EXPECT_TRUE(log.Contains("UpdatePlayerProgress REJECTED! responseCode: 400"));
    // The refused record is gone from memory and from the preferences, so neither the next send
    // nor a relaunch can bring it back.
    EXPECT_EQ(Progress().FinalizedRecords().Count(), 0);
    EXPECT_FALSE(Preferences::HasKey(KesGmPlayerProgress::PlayerProgressKey));

    StepSeconds(2);
    Progress().StopProgress(1);  // its first send meets the 500
    ASSERT_TRUE(StepUntil([&] { return log.Contains("UpdatePlayerProgress REJECTED! responseCode: 500"); }));
    std::string key = Progress().BatchKey();
    EXPECT_FALSE(key.empty()) << "kept for the retry";
    ASSERT_TRUE(StepUntilDelivered()) << log.Dump();
    // Three requests in all: GameStart answered with 400, level 1 answered with 500, and level 1
    // again with success. A resend of the refused batch would make it four.
    EXPECT_EQ(peer->Seen("updatePlayerProgress"), 3);
    auto totals = Totals();
    EXPECT_EQ(totals.count("GameStart1"), 0u);
    EXPECT_EQ(totals["L0011"].stepCount, 1);
    EXPECT_EQ(totals["L0011"].stepDuration, 2);
}

TEST_F(GmProgressTest, PersistentRunningStepsSurviveAKillAfterTheAppWentToTheBackground) {
    KestroGM::KesGm::Construct(KestroGM::KesGmGameSettings("", false, false, true));
    Progress().StartProgress();
    StepSeconds(4);
    // Going to the background writes the running steps to the preferences. The kill that follows
    // leaves no later chance to save, so the stored duration must already be 4.
    Pause(true);
    StepSeconds(5);  // time in the background does not count
    std::string stored = Preferences::GetString(KesGmPlayerProgress::NonFinalizedPlayerProgressKey);
    EXPECT_NE(stored.find("\"m_keys\""), std::string::npos) << stored;

    Relaunch();  // no quit: the process was killed in the background
    KestroGM::KesGm::Construct(KestroGM::KesGmGameSettings("", false, false, true));
    ASSERT_TRUE(Progress().IsRunning("L001"));
    EXPECT_EQ(Progress().RunningSteps().At("L001").stepDuration, 4);
    Progress().StartProgress();  // the level starts again: the restored step goes on
    StepSeconds(2);
    Progress().StopProgress(1);
    // This is 4 seconds from before the kill plus 2 after it. No server is started in this test,
    // so the record can still be read from the finalized dictionary.
    EXPECT_EQ(Progress().FinalizedRecords().At("L0011").stepDuration, 6);
    EXPECT_FALSE(Progress().IsRunning("L001"));
    EXPECT_FALSE(Preferences::HasKey(KesGmPlayerProgress::NonFinalizedPlayerProgressKey))
        << "a finished step is not restored as a running one";
}

TEST_F(GmProgressTest, AServerThatTracksNoProgressDropsTheRecords) {
    WriteGameJson(R"({"gameSettings": {"trackProgress": false}})");
    StartServer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    // This finishes GameStart and so gives the client a record to drop. Without one, the checks
    // for an empty store and empty totals would prove nothing.
    Progress().StartProgress();
    StepUntil([] { return !KestroCoroutine::CoroutineController::IsCoroutineRunning("gmSendProgress"); });
    EXPECT_TRUE(log.Contains("Player Progress is disabled in GM. Please enable it."));
    EXPECT_FALSE(Preferences::HasKey(KesGmPlayerProgress::PlayerProgressKey));
    EXPECT_TRUE(Totals().empty());
}

}  // namespace
