// Play time and ad impressions reported to the real local GM server, in both reporting modes.
#include <gtest/gtest.h>

#include "gm_reporting_support.h"

namespace {

using engine::Preferences;
using KestroGM::KesGmSessionReporting;
using KestroGM::Models::UpdateSession::ImpressionData;
using KestroUtils::Models::AdFormat;

class GmSessionTest : public gmtest::GmReportingTest {};

TEST_F(GmSessionTest, ThirtySecondsOfPlayBecomeOneKeyedEntryThatIsAcceptedAndConfirmed) {
    StartServer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    EXPECT_TRUE(Sessions().IsStopwatchRunning());
    ASSERT_TRUE(StepUntilDelivered()) << "a start-up with nothing stored sends nothing";
    EXPECT_EQ(EntriesMade().first, 0);
    EXPECT_TRUE(Sessions().IsIntervalRunning());

    log.Clear();
    StepSeconds(30);
    ASSERT_TRUE(StepUntilDelivered()) << log.Dump();
    auto entries = Store().SessionEntries(KestroGM::KesGm::PlayerId());
    ASSERT_EQ(entries.size(), 1u);
    // Play since the gate opened: the 30 s interval plus the frames the handshake took.
    EXPECT_GE(entries[0].entry.duration, 30);
    EXPECT_LT(entries[0].entry.duration, 40);
    EXPECT_TRUE(std::regex_match(entries[0].entry.key,
                                 std::regex(std::to_string(KestroGM::KesGm::PlayerId()) + "_\\d{10}")))
        << entries[0].entry.key;
    EXPECT_EQ(entries[0].entry.impressionData, "{}");
    EXPECT_TRUE(entries[0].confirmed);
    EXPECT_TRUE(log.Contains("UpdateSessionDataSuccess successful"));
    EXPECT_EQ(Preferences::GetInt(KesGmSessionReporting::_durationKey), 0);
}

TEST_F(GmSessionTest, GoingToTheBackgroundReportsOnceAndEveryEntryGetsItsOwnKey) {
    StartServer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    ASSERT_TRUE(StepUntilDelivered());
    // Focus loss then pause, as a phone does: one report. Twice within one second: two keys.
    for (int i = 0; i < 2; ++i) {
        StepSeconds(2);
        Focus(false);
        Pause(true);
        EXPECT_FALSE(Sessions().IsStopwatchRunning());
        StepSeconds(5);  // the background is not play time
        Pause(false);
        Focus(true);
        EXPECT_TRUE(Sessions().IsStopwatchRunning());
        ASSERT_TRUE(StepUntilDelivered()) << log.Dump();
    }
    auto [made, seconds] = EntriesMade();
    auto entries = Store().SessionEntries(KestroGM::KesGm::PlayerId());
    ASSERT_EQ(static_cast<int>(entries.size()), made);
    EXPECT_EQ(made, 2);
    EXPECT_NE(entries[0].entry.key, entries[1].entry.key);
    int64_t stored = 0;
    for (auto& e : entries) stored += e.entry.duration;
    EXPECT_EQ(stored, seconds);
}

// The server goes away 8 s in and the game is killed at 88 s: the interval kept storing play time every
// 30 s through the failed sends and their retries, so after the restart the server gets all of it but the
// last interval.
TEST_F(GmSessionTest, AKillDuringAnOutageLosesAtMostOneIntervalOfPlayTime) {
    StartServerAndPeer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    ASSERT_TRUE(StepUntilDelivered()) << log.Dump();
    double bootedAt = clock().RealtimeSinceStartup();
    // Frames of 50 ms with a real pause each, so the refused connections are seen as they happen.
    auto playUntil = [&](double seconds) {
        while (clock().RealtimeSinceStartup() - bootedAt < seconds) {
            Step(1, 0.05f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    playUntil(8);
    peer->Stop();
    playUntil(88);
    EXPECT_TRUE(log.Contains("ReportSessionForNewMarketing FAILED!")) << "the sends did fail";
    EXPECT_TRUE(Sessions().IsIntervalRunning());

    Relaunch();  // no quit notification: what a kill leaves behind is all there is
    peer->Restart();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    ASSERT_TRUE(StepUntilDelivered()) << log.Dump();
    int64_t stored = 0;
    for (auto& e : Store().SessionEntries(KestroGM::KesGm::PlayerId())) stored += e.entry.duration;
    EXPECT_GE(stored, 88 - KesGmSessionReporting::_sendSessionDataInterval);
    EXPECT_LE(stored, 88 + 2);
}

// The status decides: a 200 with a body that is no JSON is an accepted report, not one to send again;
// our own server's readable -1 still says that nothing was stored.
TEST_F(GmSessionTest, AnOkAnswerCountsWhateverItsBodyUnlessItSaysNothingWasStored) {
    StartServerAndPeer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    ASSERT_TRUE(StepUntilDelivered()) << log.Dump();
    peer->Script("updateSessionData", {gmtest::Fault::Garbage, true}, 1);
    peer->Script("updateSessionData", {gmtest::Fault::CodeMinusOne, false}, 1);
    StepSeconds(2);
    Pause(true);
    ASSERT_TRUE(StepUntil(
        [&] { return peer->Seen("updateSessionData") == 1 && !Sessions().IsSessionDataUpdateInProgress(); }));
    EXPECT_EQ(Preferences::GetString(KesGmSessionReporting::_sentImpressionDataKey, "{}"), "{}");
    EXPECT_FALSE(log.Contains("ReportSessionForNewMarketing FAILED!")) << log.Dump();
    Pause(false);
    StepSeconds(2);
    Pause(true);
    ASSERT_TRUE(StepUntil([&] { return log.Contains("ReportSessionForNewMarketing FAILED!"); }))
        << log.Dump();
    EXPECT_NE(Preferences::GetString(KesGmSessionReporting::_sentImpressionDataKey, "{}"), "{}")
        << "kept for the retry";
    ASSERT_TRUE(StepUntilDelivered(std::chrono::seconds(20))) << log.Dump();
    EXPECT_EQ(peer->Seen("updateSessionData"), 3) << "the mangled answer was not sent again";
    EXPECT_EQ(Store().SessionEntries(KestroGM::KesGm::PlayerId()).size(), 2u);
}

TEST_F(GmSessionTest, ImpressionsOfOneNetworkAndFormatAddUp) {
    KestroGM::KesGm::Construct({});
    auto& reporting = *KestroGM::KesGm::Reporting();
    reporting.SaveAdWatched(ImpressionData{"G", "N", "F", 1, 0.01});
    // A new launch before the impressions went into an entry: the stored one still counts.
    Relaunch();
    KestroGM::KesGm::Construct({});
    auto& again = *KestroGM::KesGm::Reporting();
    again.SaveAdWatched(ImpressionData{"G", "N", "F", 1, 0.02});
    again.SaveAdWatched(AdFormat::Banner);
    again.SaveAdWatched(AdFormat::Native);
    EXPECT_TRUE(log.Contains("Enter a valid AdFormat! Current AdFormat: Native"));
    EXPECT_EQ(Sessions().BannerCount(), 1);
    auto stored = nlohmann::json::parse(Preferences::GetString(KesGmSessionReporting::_rawImpressionDataKey));
    ASSERT_EQ(stored["impressionDataList"].size(), 2u) << stored;
    std::map<std::string, nlohmann::json> byNetwork;
    for (const auto& item : stored["impressionDataList"]) byNetwork[item["n"]] = item;
    EXPECT_EQ(byNetwork["N"]["c"], 2);
    EXPECT_NEAR(byNetwork["N"]["r"].get<double>(), 0.03, 1e-12);
    EXPECT_EQ(byNetwork["N"]["g"], "G");
    EXPECT_EQ(byNetwork["NaN"]["c"], 1);
    EXPECT_EQ(byNetwork["NaN"]["g"], "") << "an absent text is written empty";
}

TEST_F(GmSessionTest, LegacyModeSendsThePlainFormWithTheAdCounters) {
    WriteGameJson(R"({"gameSettings": {"legacyMarketingEnabled": true}})");
    StartServer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    EXPECT_FALSE(Sessions().IsIntervalRunning()) << "legacy mode has no interval";
    KestroGM::KesGm::Reporting()->SaveAdWatched(AdFormat::RewardedVideo);
    StepSeconds(12);
    Pause(true);
    StepUntil([&] { return Store().PlayerSummaries().at(0).sessions == 1; });
    auto summary = Store().PlayerSummaries().at(0);
    EXPECT_EQ(summary.sessions, 1);
    EXPECT_EQ(summary.playSeconds, 12);
    EXPECT_EQ(Sessions().RewardedCount(), 0) << "the counters start again";
    EXPECT_EQ(Preferences::GetInt(KesGmSessionReporting::_durationKey), 0);

    log.Clear();
    Sessions().ReportSession(0, true);
    EXPECT_TRUE(log.Contains("Duration can NOT be lower than 1!")) << log.Dump();
}

}  // namespace
