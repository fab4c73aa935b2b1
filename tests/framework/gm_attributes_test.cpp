// The player's one-off attributes reported to the real local GM server: the advertising id, the push
// token, an A/B cell chosen by hand, and payments.
#include <gtest/gtest.h>

#include "framework/gm/device_utility.h"
#include "framework/gm/kes_gm_idfa_controller.h"
#include "gm_reporting_support.h"

namespace {

using KestroGM::KesGm;
using KestroGM::KesGmIDFAController;
using KestroGM::Models::IDFAAuthorizationStatus;
using KestroUtils::DeviceUtility;

class GmAttributesTest : public gmtest::GmReportingTest {
protected:
    void TearDown() override {
        // The source is global to DeviceUtility, so it is replaced with an empty one before the
        // next test boots a client.
        DeviceUtility::SetAdvertisingIdSource({});
        GmReportingTest::TearDown();
    }
    void UseAdvertisingId(const std::string& id) {
        // The id is captured by value, since the source is asked later, when the caller's string
        // may be gone.
        DeviceUtility::SetAdvertisingIdSource([id] {
            return DeviceUtility::AdvertisingIdAnswer{id, true, ""};
        });
    }
    // Reads the server's own record, not the client's belief. at(0) throws if no player exists
    // yet, so a client must have booted first.
    gmserver::PlayerSummary Player() { return Store().PlayerSummaries().at(0); }
    // Looked up at each use instead of being kept, because a relaunch or reset replaces the
    // client. It must not be called while there is none.
    static KestroGM::KesGmReporting& Reporting() { return *KesGm::Reporting(); }
};

TEST_F(GmAttributesTest, TheAdvertisingIdGoesOncePerInstallationAndAgainWhenTrackingIsAllowed) {
    StartServerAndPeer();
    // Set before the boot, so that the handshake can already carry the id.
    UseAdvertisingId("6d1f2c3a-0000-4000-8000-00000000abcd");
    KesGmIDFAController::IDFAAuthorizationStatus = IDFAAuthorizationStatus::NotDetermined;
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    Step();  // the first-session send runs
    EXPECT_TRUE(KesGm::Config()->IsAdvertisingIdUpdated()) << "the handshake carried it";
    EXPECT_TRUE(Player().hasAdvertiserId);
    EXPECT_TRUE(log.Contains("Advertising Id is ALREADY Sent!")) << log.Dump();
    // No separate request was needed, as the id had travelled with the handshake.
    EXPECT_EQ(peer->Seen("updatePlayerAdvertiserId"), 0);

    // A newly allowed id is sent even though it went before; a failed send is retried 10 s later.
    peer->Script("updatePlayerAdvertiserId", {gmtest::Fault::Status500}, 1);
    KesGmIDFAController::AuthorizationStatusChanged().Raise(IDFAAuthorizationStatus::Authorized);
    ASSERT_TRUE(
        StepUntil([&] { return log.Contains("Player Advertising Id could NOT be updated! Retrying..."); }));
    // Just past the 10 s retry delay.
    StepSeconds(10.1);
    ASSERT_TRUE(StepUntil([&] { return log.Contains("Player Advertising Id is updated successfully"); }))
        << log.Dump();
    // The failed request and its retry.
    EXPECT_EQ(peer->Seen("updatePlayerAdvertiserId"), 2);

    Relaunch();
    UseAdvertisingId("6d1f2c3a-0000-4000-8000-00000000abcd");
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    Step();
    // On a later launch the first-session send is skipped, even though the source offers an id
    // again.
    EXPECT_TRUE(log.Contains("Not First Session, Skip Advertiser Id Update")) << log.Dump();
}

TEST_F(GmAttributesTest, AnAllZeroAdvertisingIdIsNeverSent) {
    StartServerAndPeer();
    UseAdvertisingId(KestroGM::KesGmConfig::NoAdvertisingId);
    KesGmIDFAController::IDFAAuthorizationStatus = IDFAAuthorizationStatus::NotDetermined;
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    // Allowing tracking is what makes a usable id go out in the test above, so this is the moment
    // at which a wrong send would show.
    KesGmIDFAController::AuthorizationStatusChanged().Raise(IDFAAuthorizationStatus::Authorized);
    StepSeconds(1);
    EXPECT_FALSE(Player().hasAdvertiserId);
    EXPECT_EQ(peer->Seen("updatePlayerAdvertiserId"), 0);
}

TEST_F(GmAttributesTest, ThePushTokenGoesOnce) {
    StartServerAndPeer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    // A refused empty token does not use up the single send: the real token below still goes.
    Reporting().UpdatePushToken("", "os-1");
    StepSeconds(0.1);
    EXPECT_TRUE(log.Contains("Push token can NOT be empty"));
    Reporting().UpdatePushToken("token-1", "os-1");
    ASSERT_TRUE(StepUntil([&] { return log.Contains("Push Token is updated successfully"); })) << log.Dump();
    EXPECT_TRUE(Player().hasPushToken);
    // A different token on purpose: once one has gone, a new value is held back as well.
    Reporting().UpdatePushToken("token-2", "os-1");
    StepSeconds(0.1);
    EXPECT_TRUE(log.Contains("PushToken is ALREADY updated!"));
    EXPECT_EQ(peer->Seen("updatePlayerPushAttributes"), 1);
}

TEST_F(GmAttributesTest, AbCellsAndPaymentsHearWhatTheServerAnswered) {
    StartServerAndPeer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    std::vector<bool> ab;
    Reporting().UpdateAbTestAttributes(0, 0, [&](bool ok) { ab.push_back(ok); });
    ASSERT_TRUE(StepUntil([&] { return ab.size() == 1; }));
    // Scripted after the first answer has arrived, so the failure hits the second update and the
    // callbacks hear true, then false.
    peer->Script("updatePlayerAbTestAttributes", {gmtest::Fault::Status500}, 1);
    Reporting().UpdateAbTestAttributes(3, 1, [&](bool ok) { ab.push_back(ok); });
    ASSERT_TRUE(StepUntil([&] { return ab.size() == 2; }));
    EXPECT_EQ(ab, (std::vector<bool>{true, false}));
    EXPECT_TRUE(log.Contains("AB Test update FAILED!"));

    struct Result {
        bool approved;
        std::optional<KestroGM::Json> answer;
    };
    std::vector<Result> payments;
    auto record = [&](bool approved, const std::optional<KestroGM::Json>& answer) {
        payments.push_back({approved, answer});
    };
    Reporting().Payment(false, "", true, std::nullopt, std::nullopt, record);
    // Checked with no step in between: the callback comes from within the call itself. The assert
    // also guards the index on the next line.
    ASSERT_EQ(payments.size(), 1u) << "an empty receipt is refused at once";
    EXPECT_FALSE(payments[0].approved);
    EXPECT_TRUE(log.Contains("Receipt is EMPTY!"));
    // Both go out before a frame has run, so the second is sent without knowing the answer to the
    // first.
    for (int i = 0; i < 2; ++i) Reporting().Payment(false, "receipt-1", true, "0.99", "EUR", record);
    // The refused one plus the two just sent make 3.
    ASSERT_TRUE(StepUntil([&] { return payments.size() == 3; })) << log.Dump();
    EXPECT_TRUE(payments[1].approved);
    // Both answers must be present to be read here; the paymentId in them is what shows that the
    // server recognised the receipt.
    EXPECT_EQ((*payments[1].answer)["paymentId"], (*payments[2].answer)["paymentId"])
        << "a receipt sent again is the same payment";
    // The server counts one payment, although it was asked twice and the empty receipt came
    // before.
    EXPECT_EQ(Player().payments, 1);
    peer->Script("payment", {gmtest::Fault::Status500}, 1);
    Reporting().Payment(true, "receipt-2", false, std::nullopt, std::nullopt, record);
    ASSERT_TRUE(StepUntil([&] { return payments.size() == 4; }));
    EXPECT_FALSE(payments[3].approved);
    EXPECT_TRUE(log.Contains("Payment REJECTED! responseCode: 500"));
}

// A client reset while its answers are on the way: the routines find no reporter of theirs and end quietly.
TEST_F(GmAttributesTest, AnswersThatComeAfterAResetOfTheClientAreLeftAlone) {
    StartServerAndPeer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    // Held requests arrive at the peer but get no answer until it stops, which keeps both routines
    // waiting across the reset.
    peer->Script("updatePlayerAbTestAttributes", {gmtest::Fault::Hold}, 1);
    peer->Script("payment", {gmtest::Fault::Hold}, 1);
    int heard = 0;
    Reporting().UpdateAbTestAttributes(3, 1, [&](bool) { ++heard; });
    Reporting().Payment(false, "receipt-1", true, std::nullopt, std::nullopt,
                        [&](bool, const std::optional<KestroGM::Json>&) { ++heard; });
    // Both must really be on the way before the reset; otherwise there would be no late answers to
    // test.
    ASSERT_TRUE(StepUntil(
        [&] { return peer->Seen("updatePlayerAbTestAttributes") == 1 && peer->Seen("payment") == 1; }));
    KestroGM::KesGm::Reset();
    peer->Stop();  // the held requests get their answers now
    StepSeconds(1);
    // StepSeconds moves the game's clock, while the answers travel in real time. The short sleep
    // lets them arrive, and the second round of steps gives the routines the chance to act on
    // them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    StepSeconds(1);
    // Neither callback is told anything, not even of a failure.
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(log.Contains("AB Test update FAILED!"));
}

}  // namespace
