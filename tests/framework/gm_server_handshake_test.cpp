// The boot controller and the handshake against the real local GM server over HTTPS on loopback.
#include <gtest/gtest.h>

#include "engine/scene/game_object.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_controller.h"
#include "framework/gm/remote_settings/kes_gm_remote_settings.h"
#include "framework/gm/remote_settings/remote_variable.h"
#include "gm_test_support.h"

namespace {

using KestroGM::KesGm;
using KestroGM::KesGmControllerBase;
using KestroGM::KesGmServerSettings;
using KestroGM::RemoteSettings::RemoteBool;
using KestroGM::RemoteSettings::RemoteInt;
using KestroGM::RemoteSettings::RemoteString;

// The base fixture gives each test its own folder and preference store but no running server.
// StartServer has to come before the first Boot, because Boot loads client-gm.json from the
// server's folder.
class GmServerHandshakeTest : public gmtest::GmLocalServerTest {};

TEST_F(GmServerHandshakeTest, HandshakeGivesPlayerCellSettingsAndServerTime) {
    WriteGameJson(
        R"({"gameSettings": {"trackProgress": true, "liveTuneEnabled": true, "adjustGiftEvent": "g1"},
                      "settings": {"idfaAuthorizationInterval": 7, "note": "hello"},
                      "minClientVersion": 0.5, "abTest": {"id": 4, "groups": 2}})");
    StartServer();
    Boot();
    bool clientReady = false;
    // The gate also opens when the handshake fails, so this callback, the player id and the
    // Initialized status are what prove that the server answered.
    KesGm::DoAfterInitialized([&] { clientReady = true; });
    ASSERT_TRUE(StepUntilGateOpens()) << log.Dump();

    EXPECT_TRUE(clientReady);
    EXPECT_GT(KesGm::PlayerId(), 0);
    EXPECT_EQ(KesGm::Status(), KesGm::InitializationStatus::Initialized);
    EXPECT_TRUE(log.Contains("Initialization to GM server completed! PlayerId: " +
                             std::to_string(KesGm::PlayerId())));
    EXPECT_EQ(KesGm::Config()->AbTestId, 4);
    // The server picks the group, so only the range that "groups": 2 allows is checked.
    EXPECT_GE(KesGm::Config()->AbTestGroup, 1);
    EXPECT_LE(KesGm::Config()->AbTestGroup, 2);

    const auto& settings = KesGm::GameSettings();
    EXPECT_TRUE(settings.TrackProgress());
    EXPECT_TRUE(settings.LiveTuneEnabled());
    EXPECT_FALSE(settings.PushEnabled()) << "a switch the server omits is off";
    EXPECT_EQ(settings.AdjustGiftEventToken(), "g1");
    EXPECT_FLOAT_EQ(settings.MinClientVersion(), 0.5f);
    // False, not nullopt: the server sent a minimum, 0.5, and the build's 1.0 meets it. Nullopt is
    // the offline result.
    EXPECT_EQ(KesGmControllerBase::IsUpdateRequired(), std::optional<bool>(false));

    // Milliseconds, not seconds: read as seconds the server's clock would be tens of thousands of years off.
    auto skew = KesGm::ServerTimeNow() - KestroUtils::DateTimeExtensions::UtcNow();
    EXPECT_LT(std::chrono::abs(skew), std::chrono::seconds(5));

    auto& remote = KesGm::RemoteSettings();
    EXPECT_TRUE(remote.IsRemoteSettingsReceived());
    // The fallback 3 differs from the server's 7, so a value that never arrived cannot pass.
    EXPECT_EQ(remote.GetInt("idfaAuthorizationInterval", 3), 7);
    EXPECT_EQ(remote.GetString("note", ""), "hello");
    EXPECT_EQ(KestroGM::KesJson::ParseObject(engine::Preferences::GetString("settings"))["note"], "hello")
        << "the settings are stored under \"settings\"";
}

TEST_F(GmServerHandshakeTest, TheSamePlayerComesBackAndAnOfflineStartUsesTheStoredSettings) {
    WriteGameJson(R"({"settings": {"idfaAuthorizationInterval": 9, "idfaAuthorizationEnabled": false}})");
    StartServer();
    Boot();
    ASSERT_TRUE(StepUntilGateOpens()) << log.Dump();
    int64_t player = KesGm::PlayerId();
    std::string device = KesGm::Config()->DeviceId();

    // A second launch reaches the same player through the stored device id.
    Relaunch();
    // Relaunch resets the client's statics but reopens the same prefs.db, and the server keeps
    // running, so both sides still know the device.
    Boot();
    ASSERT_TRUE(StepUntilGateOpens()) << log.Dump();
    EXPECT_EQ(KesGm::PlayerId(), player);
    EXPECT_EQ(KesGm::Config()->DeviceId(), device);

    // A third launch without the server: the gate opens from the stored copy while the handshake retries.
    server.reset();
    Relaunch();
    log.Clear();
    // Made after Relaunch, which resets the process state, and before the first frame. The
    // defaults 3 and true differ from the stored 9 and false, so a pass means the stored copy was
    // read.
    RemoteInt interval("idfaAuthorizationInterval", 3);
    RemoteBool enabled("idfaAuthorizationEnabled", true);
    RemoteString header("idfaAuthorizationHeader", "default header");
    // Boot still works without the server, since client-gm.json stays in the folder when the
    // server object is destroyed.
    Boot();
    ASSERT_TRUE(StepUntilGateOpens()) << log.Dump();
    EXPECT_FALSE(KesGm::IsInitialized());
    EXPECT_EQ(KesGm::Status(), KesGm::InitializationStatus::Failed);
    EXPECT_EQ(static_cast<int>(interval), 9);
    EXPECT_FALSE(static_cast<bool>(enabled));
    EXPECT_TRUE(interval.IsUpdated);
    EXPECT_EQ(header.Value, "default header") << "a key the stored settings lack keeps its default";
    EXPECT_TRUE(log.Contains("Key: 'idfaAuthorizationHeader' does not exist in OrvRemoteSettings."));
    EXPECT_EQ(KesGmControllerBase::IsUpdateRequired(), std::nullopt) << "offline, no update is required";
}

TEST_F(GmServerHandshakeTest, OnlyAServerMinimumAboveTheClientVersionRaisesUpdateRequired) {
    // The build's version is 1.0.
    for (auto [minimum, expected] : {std::pair{"1.6", 1}, std::pair{"1.0", 0}}) {
        SCOPED_TRACE(minimum);
        server.reset();
        Relaunch();
        log.Clear();
        WriteGameJson(std::string(R"({"minClientVersion": )") + minimum + "}");
        StartServer();
        int raised = 0;
        // Added after Relaunch, which would drop an earlier handler, and before Boot so that no
        // raise is missed.
        KesGmControllerBase::UpdateRequired().Add([&] { ++raised; });
        Boot();
        ASSERT_TRUE(StepUntilGateOpens()) << log.Dump();
        // A few more frames after the gate opens, so that a late or repeated raise is still
        // counted.
        StepSeconds(0.1);
        EXPECT_EQ(raised, expected);
        EXPECT_EQ(log.Contains("Min Client Version requirement does NOT satisfied!"), expected == 1);
    }
}

TEST_F(GmServerHandshakeTest, AnOfflineStartOpensTheGateAtOnceAndALaterHandshakeUpdatesTheSettings) {
    WriteGameJson(R"({"settings": {"k": 5}})");
    StartServer();
    for (bool storedCopy : {false, true}) {
        SCOPED_TRACE(storedCopy ? "with a stored copy" : "without a stored copy");
        Relaunch();
        // Relaunch reopens the same prefs.db, and the first pass ends with the server's settings
        // stored there. Without this, the pass meant to have no copy, or a copy with k = 2, could
        // start from older data.
        engine::Preferences::DeleteAll();
        if (storedCopy) engine::Preferences::SetString("settings", R"({"k": 2})");
        reachability = gmtest::NetworkReachability::NotReachable;
        Boot();
        std::vector<bool> readiness;
        // Boot only creates the controller; its start handler runs in the first Step. Handlers
        // added here therefore still see the first readiness, false without a stored copy and true
        // with one.
        KesGm::RemoteSettings().Initialized.Add([&](bool ok) { readiness.push_back(ok); });
        int gateRuns = 0;
        KesGmControllerBase::DoAfterInitialized([&] { ++gateRuns; });
        RemoteInt k("k", 0);

        Step();  // the start handler: the handshake waits for a connection
        EXPECT_EQ(KesGm::Status(), KesGm::InitializationStatus::WaitingToConnectInternet);
        EXPECT_FALSE(KesGmControllerBase::IsInitialized()) << "readiness waits one fixed step";
        StepSeconds(0.05);
        EXPECT_TRUE(KesGmControllerBase::IsInitialized()) << log.Dump();
        EXPECT_EQ(readiness, std::vector<bool>{storedCopy});
        EXPECT_EQ(static_cast<int>(k), storedCopy ? 2 : 0);

        // The connection comes back: the handshake goes out, and the provider is ready once more.
        reachability = gmtest::NetworkReachability::ReachableViaLocalAreaNetwork;
        // Waits for the client itself, not the gate, which is already open from the offline start.
        // Afterwards k goes from 0 or 2 to the server's 5.
        ASSERT_TRUE(StepUntil([] { return KesGm::IsInitialized(); })) << log.Dump();
        StepSeconds(0.05);
        EXPECT_EQ(readiness, (std::vector<bool>{storedCopy, true}));
        EXPECT_EQ(static_cast<int>(k), 5);
        EXPECT_EQ(gateRuns, 1) << "the gate opens once";
    }
}

TEST_F(GmServerHandshakeTest, AWrongSecretIsRefusedAndTheGameStartsOffline) {
    StartServer();
    std::string error;
    // Boot's steps are repeated by hand because the secret has to change between Load and Use.
    // Address and CA file stay right, so the refusal comes from the server as a 401 and not from
    // the connection.
    auto settings = KesGmServerSettings::Load(serverDir / "client-gm.json", error);
    ASSERT_TRUE(settings) << error;
    settings->secretKey = "not-the-key";
    ASSERT_TRUE(KesGmServerSettings::Use(settings));
    engine::GameObject::Create("KesGmController")->AddComponent<KestroGames::KesGmController>();
    ASSERT_TRUE(StepUntilGateOpens()) << log.Dump();
    EXPECT_EQ(KesGm::Status(), KesGm::InitializationStatus::Failed);
    EXPECT_TRUE(log.Contains("responseCode: 401")) << log.Dump();
    // The refused secret must not reach the log, even in the failure message.
    EXPECT_FALSE(log.Contains("not-the-key"));
}

TEST_F(GmServerHandshakeTest, WithoutGmSettingsTheGameStartsOfflineAndSaysSoOnce) {
    engine::Preferences::SetString("settings", R"({"idfaAuthorizationInterval": 5})");
    // The controller is created directly: no server has run here, so Boot would fail on the absent
    // client-gm.json. The settings stored above stand for an earlier launch.
    engine::GameObject::Create("KesGmController")->AddComponent<KestroGames::KesGmController>();
    ASSERT_TRUE(StepUntilGateOpens()) << log.Dump();
    // Keeps playing well past the gate, so that a repeated message or a delayed handshake attempt
    // would show in the checks below.
    StepSeconds(11);
    EXPECT_EQ(KesGm::RemoteSettings().GetInt("idfaAuthorizationInterval", 3), 5);
    EXPECT_EQ(KesGm::Status(), KesGm::InitializationStatus::NotStarted) << "no handshake is ever tried";
    EXPECT_EQ(log.Count("GM client is not configured"), 1);
}

}  // namespace
