// The handshake against scripted HTTPS peers on loopback: the answer check, the retry with its timeouts,
// refused certificates, and the connection gate.
#include <gtest/gtest.h>

#include "engine/net/web_request.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/remote_settings/kes_remote_settings_provider.h"
#include "gm_test_support.h"

namespace {

using KestroGM::KesGm;
using Status = KestroGM::KesGm::InitializationStatus;
using gmtest::ScriptedPeer;

// A text unlikely to occur by chance, so that finding it in the log can only mean the secret got
// there.
constexpr const char* kSecret = "peer-secret-7f3a";

// Runs the real client against a ScriptedPeer over TLS. The certificates are shared by the whole
// suite, while the list of timeouts belongs to each test and is filled by a hook on every request
// the client prepares.
class GmHandshakePeerTest : public gmtest::GmClientTest {
protected:
    // Identities are made once per suite and shared. Start gives the client only the CA of
    // `trusted_`, so a peer using `untrusted_` cannot be verified.
    static void SetUpTestSuite() {
        tlsDir_ = new gmtest::fs::path(gmtest::MakeTempDir("bumpa-gm-tls"));
        trusted_ = new gmserver::TlsFiles(gmtest::MakeIdentity(*tlsDir_ / "trusted"));
        untrusted_ = new gmserver::TlsFiles(gmtest::MakeIdentity(*tlsDir_ / "untrusted"));
    }
    static void TearDownTestSuite() {
        // The files go first, because the path is read through `tlsDir_`, which is deleted last.
        gmtest::fs::remove_all(*tlsDir_);
        delete trusted_;
        delete untrusted_;
        delete tlsDir_;
    }
    void SetUp() override {
        // The base fixture is set up before the hook is added.
        GmClientTest::SetUp();
        prepared = KesGm::RequestPrepared().Add([this](engine::WebRequest& request) {
            // Recorded before the line below may replace it, so `timeouts` holds what the client
            // chose even when the real wait is shortened.
            timeouts.push_back(request.timeout);
            if (shortenTimeouts) request.timeout = 3;  // room for a TLS handshake on a busy machine
        });
    }
    // The settings have to be in place before the client starts, since they carry the peer's
    // address and the CA it is checked against.
    void Start(ScriptedPeer& peer) {
        Configure(peer.TrackerUrl(), 42, kSecret, trusted_->caCert);
        StartClient();
    }
    bool StepUntilStatus(Status status) {
        return StepUntil([&] { return KesGm::Status() == status; });
    }

    static gmtest::fs::path* tlsDir_;
    static gmserver::TlsFiles* trusted_;
    static gmserver::TlsFiles* untrusted_;
    engine::EventToken prepared;
    // One entry per prepared request, in seconds, so its size also tells how many attempts were
    // made.
    std::vector<int> timeouts;
    bool shortenTimeouts = false;
};
gmtest::fs::path* GmHandshakePeerTest::tlsDir_ = nullptr;
gmserver::TlsFiles* GmHandshakePeerTest::trusted_ = nullptr;
gmserver::TlsFiles* GmHandshakePeerTest::untrusted_ = nullptr;

TEST_F(GmHandshakePeerTest, SendsTheCommonFieldsAndTheDeviceAndTakesThePlayerId) {
    ScriptedPeer peer(*trusted_);
    // 9000000000 does not fit in 32 bits, whose unsigned maximum is 4294967295, so a narrowed id
    // would show up as another number.
    peer.SetAnswer({200, R"({"ServerReturnCode":0,"playerId":9000000000,"abTestId":3,"abTestGroup":2,)"
                         R"("serverTime":86400000})"});
    Start(peer);
    ASSERT_TRUE(StepUntilStatus(Status::Initialized)) << log.Dump();

    EXPECT_EQ(KesGm::PlayerId(), 9000000000) << "player ids are 64-bit";
    EXPECT_EQ(KesGm::Config()->AbTestId, 3);
    EXPECT_EQ(KesGm::Config()->AbTestGroup, 2);
    auto fields = peer.Request(0);
    // Gives a marker for a missing field, which keeps it apart from one sent with an empty value.
    auto field = [&](const char* name) {
        return fields.count(name) ? fields.find(name)->second : "<absent>";
    };
    EXPECT_EQ(field("clientApiVersion"), "1.2");
    EXPECT_EQ(field("secretKey"), kSecret);
    EXPECT_EQ(field("gameId"), "42");
    EXPECT_EQ(field("platform"), "0");
    EXPECT_EQ(field("environment"), "3");
    EXPECT_EQ(field("deviceId"), KesGm::Config()->DeviceId());
    EXPECT_EQ(field("userAge"), "0");
    // The version 1.0 is sent as its shortest text, without a fraction.
    EXPECT_EQ(field("clientVersion"), "1");
    EXPECT_EQ(field("advertiserId"), "<absent>") << "the desktop has no advertising id";
    // These two are sent with a fixed text when there is nothing to report, unlike the advertiser
    // id, which is left out altogether.
    EXPECT_EQ(field("refSource"), "NotIntegrated");
    EXPECT_EQ(field("adjustId"), "NotIntegrated");
    // Comparing the whole list also proves that a single request was prepared, with the first
    // attempt's 5 seconds.
    EXPECT_EQ(timeouts, std::vector<int>{5});
    EXPECT_TRUE(log.Contains("Initialization to GM server completed! PlayerId: 9000000000"));
    EXPECT_FALSE(log.Contains(kSecret)) << "the secret never reaches the log";
}

TEST_F(GmHandshakePeerTest, AnswersThatAreNotASuccessFailAndAreRetried) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* logged;
    };
    // The first body would be a success, so the HTTP status alone must refuse it. The logged code
    // is no verdict: a missing code shows as -1 and the text "zero" shows as 0, yet both fail. A
    // playerId of 5.5 is not rounded, and an abTestId needs its abTestGroup.
    const Case cases[] = {
        {"HTTP 500", 500, R"({"ServerReturnCode":0,"playerId":5})", "responseCode: 500"},
        {"not JSON", 200, "<html>busy</html>", "Response CAN NOT be parsed: <html>busy</html>"},
        {"code 1", 200, R"({"ServerReturnCode":1})",
         R"(Server Error! ServerReturnCode: 1 result["ServerReturnCode"] = 1)"},
        {"no code", 200, R"({"playerId":5})", "Server Error! ServerReturnCode: -1"},
        {"code not a number", 200, R"({"ServerReturnCode":"zero","playerId":5})",
         "Server Error! ServerReturnCode: 0"},
        {"no playerId", 200, R"({"ServerReturnCode":0})", "no whole-number playerId"},
        {"fractional playerId", 200, R"({"ServerReturnCode":0,"playerId":5.5})", "no whole-number playerId"},
        {"abTestId alone", 200, R"({"ServerReturnCode":0,"playerId":5,"abTestId":1})",
         "without a whole-number abTestGroup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a relaunched client and an empty log, so neither a state nor a
        // message of the case before can satisfy the checks.
        Relaunch();
        log.Clear();
        ScriptedPeer peer(*trusted_);
        peer.SetAnswer({c.status, c.body});
        Start(peer);
        ASSERT_TRUE(StepUntilStatus(Status::Failed)) << log.Dump();
        EXPECT_FALSE(KesGm::IsInitialized());
        // Several of the refused bodies carry playerId 5; none of it may be kept.
        EXPECT_EQ(KesGm::PlayerId(), 0);
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "Initialization FAILED!")) << log.Dump();
        EXPECT_TRUE(log.Contains(c.logged)) << log.Dump();

        // Ten seconds of real time later the handshake goes again, now with the longer timeout.
        peer.SetAnswer({200, R"({"ServerReturnCode":0,"playerId":77})"});
        // One frame of 1/60 s that stands for ten seconds of real time. The retry waits on real
        // time, so the game's frame time does not have to add up to ten seconds.
        runtime->Step(1.0f / 60, 10.0);
        ASSERT_TRUE(StepUntilStatus(Status::Initialized)) << log.Dump();
        // The peer is new in each case, so the count is one failed handshake and one retry.
        EXPECT_EQ(peer.RequestCount(), 2);
        EXPECT_EQ(KesGm::PlayerId(), 77);
    }
}

TEST_F(GmHandshakePeerTest, TheCodeAsATextCounts) {
    ScriptedPeer peer(*trusted_);
    // The code is a quoted "0", which has to pass just like the number.
    peer.SetAnswer({200, R"({"ServerReturnCode":"0","playerId":12})"});
    Start(peer);
    ASSERT_TRUE(StepUntilStatus(Status::Initialized)) << log.Dump();
    EXPECT_EQ(KesGm::PlayerId(), 12);
}

TEST_F(GmHandshakePeerTest, APeerTooSlowToAnswerTimesOutFirstAfterFiveThenAfterTenSeconds) {
    ScriptedPeer peer(*trusted_);
    peer.SetAnswer({200, R"({"ServerReturnCode":0,"playerId":5})", true});
    shortenTimeouts = true;  // the configured value is recorded first; the wait itself is kept short
    std::vector<Status> statuses;
    // Added before Start, or the first Initializing would be missed and the sequence compared at
    // the end would not match.
    KesGm::StatusChanged().Add([&](Status s) { statuses.push_back(s); });
    Start(peer);

    ASSERT_TRUE(StepUntilStatus(Status::Failed)) << log.Dump();
    // No HTTP answer arrived, so the code stays 0.
    EXPECT_TRUE(log.Contains("responseCode: 0")) << log.Dump();
    EXPECT_FALSE(log.Contains("error: \n")) << "a timeout carries the transport's error text";

    // Nothing happens before ten seconds of real time have passed...
    runtime->Step(1.0f / 60, 9.5);
    Step(5);
    // 9.5 seconds are gone and no second request was prepared. The 0.6 seconds below bring the
    // total past ten.
    EXPECT_EQ(timeouts.size(), 1u);
    // ...then the retry goes with ten seconds, and fails again the same way.
    runtime->Step(1.0f / 60, 0.6);
    // The status may still be Failed from the attempt before, so it proves nothing alone; the
    // count shows that a new request went out first.
    ASSERT_TRUE(StepUntil([&] { return timeouts.size() == 2 && KesGm::Status() == Status::Failed; }))
        << log.Dump();
    runtime->Step(1.0f / 60, 10.0);
    ASSERT_TRUE(StepUntil([&] { return timeouts.size() == 3 && KesGm::Status() == Status::Failed; }))
        << log.Dump();

    // The longer timeout is used for every retry and does not grow further. These are the client's
    // values, taken before the hook cut them to 3.
    EXPECT_EQ(timeouts, (std::vector<int>{5, 10, 10}));
    EXPECT_EQ(peer.RequestCount(), 3);
    // The first attempt goes from Initializing straight to Failed. Each retry passes through
    // RetryingToSolveConnectionProblems in between, which makes 2 + 3 + 3 = 8 changes.
    const std::vector<Status> expected = {Status::Initializing,
                                          Status::Failed,
                                          Status::Initializing,
                                          Status::RetryingToSolveConnectionProblems,
                                          Status::Failed,
                                          Status::Initializing,
                                          Status::RetryingToSolveConnectionProblems,
                                          Status::Failed};
    EXPECT_EQ(statuses, expected);
}

TEST_F(GmHandshakePeerTest, APeerWithACertificateThatIsNotTrustedIsRefused) {
    ScriptedPeer peer(*untrusted_);
    // The scripted answer would be accepted, so the failure below can only come from the
    // certificate.
    peer.SetAnswer({200, R"({"ServerReturnCode":0,"playerId":5})"});
    Start(peer);
    ASSERT_TRUE(StepUntilStatus(Status::Failed)) << log.Dump();
    // The count shows that the connection was dropped before the request, with the secret in it,
    // was sent.
    EXPECT_EQ(peer.RequestCount(), 0) << "no request crosses an unverified connection";
    EXPECT_FALSE(KesGm::IsInitialized());
}

TEST_F(GmHandshakePeerTest, TheSecretStaysOutOfErrorTextsEvenWhenAPeerEchoesIt) {
    ScriptedPeer peer(*trusted_);
    // The text of a failed answer goes to the log, so a peer that repeats the key would bring it
    // there.
    peer.SetAnswer({500, std::string("bad key ") + kSecret});
    Start(peer);
    ASSERT_TRUE(StepUntilStatus(Status::Failed)) << log.Dump();
    // Only the secret is replaced; the rest of the peer's text stays readable for diagnosis.
    EXPECT_TRUE(log.Contains("text: bad key *****")) << log.Dump();
    EXPECT_FALSE(log.Contains(kSecret));
}

TEST_F(GmHandshakePeerTest, GoingOnlineAfterAnOfflineStartSendsTheHandshakeExactlyOnce) {
    ScriptedPeer peer(*trusted_);
    // The settings arrive as a JSON text inside the JSON answer, so they are parsed a second time
    // before "a" can be read as 1 at the end.
    peer.SetAnswer({200, R"({"ServerReturnCode":0,"playerId":31,"settings":"{\"a\":1}"})"});
    // Set before Start, so that the client finds no connection and waits instead of sending.
    reachability = gmtest::NetworkReachability::NotReachable;
    Start(peer);
    EXPECT_EQ(KesGm::Status(), Status::WaitingToConnectInternet);
    bool offlineReady = false;
    KesGm::RemoteSettings().DoAfterInitialized([&] { offlineReady = true; });
    StepSeconds(3);
    EXPECT_EQ(peer.RequestCount(), 0);
    EXPECT_TRUE(offlineReady) << "the offline start is ready without the server";

    // The connection comes and goes while the handshake is on its way.
    reachability = gmtest::NetworkReachability::ReachableViaLocalAreaNetwork;
    StepSeconds(1.1);
    reachability = gmtest::NetworkReachability::NotReachable;
    // The loss and the return that follows would each be a chance to start a second handshake
    // while the first may still be open.
    StepSeconds(1.1);
    reachability = gmtest::NetworkReachability::ReachableViaCarrierDataNetwork;
    StepSeconds(1.1);
    ASSERT_TRUE(StepUntilStatus(Status::Initialized)) << log.Dump();
    // Leaves time for a surplus handshake to reach the peer before the requests are counted.
    StepSeconds(2);
    EXPECT_EQ(peer.RequestCount(), 1);
    EXPECT_EQ(KesGm::RemoteSettings().GetInt("a", 0), 1);
}

TEST_F(GmHandshakePeerTest, AGameIdOfZeroSendsNothing) {
    ScriptedPeer peer(*trusted_);
    // The settings get the valid id 1; the zero goes straight into the config below. That is why
    // the start is done by hand here and not through Start, with connectivity first, then
    // Construct, then Initialize.
    Configure(peer.TrackerUrl(), 1, kSecret, trusted_->caCert);
    KestroUtils::InternetConnectionController::Initialize();
    KesGm::Construct({});
    KesGm::Initialize(std::make_shared<KestroGM::KesGmConfig>(0, kSecret));
    // Without this time a request could still be on its way, and the count of 0 would prove
    // nothing.
    StepSeconds(1);
    EXPECT_TRUE(log.Contains("Please change default gameId to a valid value!"));
    // The refusal comes before the handshake begins, so the status is NotStarted and not Failed.
    EXPECT_EQ(KesGm::Status(), Status::NotStarted);
    EXPECT_EQ(peer.RequestCount(), 0);
}

}  // namespace
