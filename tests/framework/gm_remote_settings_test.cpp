// The remote settings provider and the typed remote variables, driven through the handshake's events.
#include <gtest/gtest.h>

#include "framework/gm/kes_gm.h"
#include "framework/gm/remote_settings/kes_gm_remote_settings.h"
#include "framework/gm/remote_settings/remote_variable.h"
#include "gm_test_support.h"

namespace {

using KestroGM::Json;
using KestroGM::KesGm;
using KestroGM::KesGmGameSettings;
using KestroGM::RemoteSettings::RemoteBool;
using KestroGM::RemoteSettings::RemoteFloat;
using KestroGM::RemoteSettings::RemoteInt;
using KestroGM::RemoteSettings::RemoteString;
using Status = KestroGM::KesGm::InitializationStatus;

// The provider gets its settings in one of two ways: Answer() raises the handshake's event with
// new ones, and a failed status makes it read the copy stored under the preference "settings". Its
// own Initialized event comes a fixed step after an answer, with true; an offline start that finds
// no stored copy reports false and leaves the defaults in force. Typed variables take their values
// as soon as the provider has settings, without waiting for that event.
class GmRemoteSettingsTest : public gmtest::GmClientTest {
protected:
    void SetUp() override {
        GmClientTest::SetUp();
        KesGm::RemoteSettings().Initialized.Add([this](bool ok) { readiness.push_back(ok); });
    }
    /// What a successful handshake hands the provider.
    void Answer(const std::string& settingsText) {
        // The settings travel as text inside the answer, not as a nested object, so the provider
        // has to parse them itself and can store the same text.
        Json answer = {{"ServerReturnCode", 0}, {"playerId", 1}, {"settings", settingsText}};
        KesGm::Initialized().Raise(answer, KesGmGameSettings{});
    }
    KestroGM::RemoteSettings::KesRemoteSettingsProvider& provider() { return KesGm::RemoteSettings(); }
    // One entry for each time the provider reports readiness, in order. Comparing the whole vector
    // therefore also catches a missing or repeated report.
    std::vector<bool> readiness;
};

TEST_F(GmRemoteSettingsTest, TypedGettersReadTheTextFormOfEachValue) {
    Answer(
        R"({"a":"5","b":2.5,"c":true,"big":9000000000,"s":"text","o":{"k":1},"l":[1,"x",3],"lx":["x"],"n":null})");
    // The getters work on the text of a value, so the string "5" reads as the integer 5 and,
    // further down, the number 2.5 reads as the string "2.5".
    EXPECT_EQ(provider().GetInt("a", 1), 5);
    EXPECT_FLOAT_EQ(provider().GetFloat("b", 0), 2.5f);
    EXPECT_TRUE(provider().GetBool("c", false));
    EXPECT_EQ(provider().GetInt("x", 7), 7) << "an absent key gives the default";
    EXPECT_EQ(provider().GetInt("c", 7), 0) << "a present value that is no integer gives 0";
    EXPECT_EQ(provider().GetInt("big", 7), 0) << "beyond 32 bits is no 32-bit integer";
    EXPECT_EQ(provider().GetString("b", ""), "2.5");
    EXPECT_EQ(provider().GetString("c", ""), "True");
    EXPECT_FALSE(provider().HasKey("n")) << "null is an absent value";

    Json fallback = {{"d", 1}};
    EXPECT_EQ(provider().GetObject("o", fallback), (Json{{"k", 1}}));
    // The key s is present but holds text, not an object, so the default is returned.
    Json copy = provider().GetObject("s", fallback);
    copy["d"] = 2;
    EXPECT_EQ(fallback["d"], 1) << "the default is handed back as a copy";

    // Elements that do not convert are skipped, so [1,"x",3] gives 1 and 3. If none converts, as
    // in lx, or the value is no list, as in a, the default {9} is returned and not an empty
    // vector.
    EXPECT_EQ(provider().GetArray<int>("l", {9}), (std::vector<int>{1, 3}));
    EXPECT_EQ(provider().GetArray<int>("lx", {9}), (std::vector<int>{9}));
    EXPECT_EQ(provider().GetArray<int>("a", {9}), (std::vector<int>{9}));
    EXPECT_TRUE(log.Contains("Incoming object is NOT list!!!!"));
    EXPECT_EQ(provider().GetArray<std::string>("l", {}), (std::vector<std::string>{"1", "x", "3"}));
}

TEST_F(GmRemoteSettingsTest, ReadinessComesOneFixedStepAfterTheSettingsAndTheyAreStored) {
    Answer(R"({"k":1})");
    EXPECT_TRUE(provider().IsRemoteSettingsReceived());
    EXPECT_FALSE(provider().IsInitialized()) << "readiness waits one fixed step";
    StepSeconds(0.05);
    EXPECT_TRUE(provider().IsInitialized());
    EXPECT_EQ(readiness, std::vector<bool>{true});
    // The stored text is the received text, character for character, so a later launch can parse
    // it as if it had just arrived.
    EXPECT_EQ(engine::Preferences::GetString("settings"), R"({"k":1})");
}

TEST_F(GmRemoteSettingsTest, AnOfflineStartWithoutAStoredCopyIsReadyWithDefaults) {
    KesGm::SetStatus(Status::WaitingToConnectInternet);
    StepSeconds(0.05);
    EXPECT_EQ(readiness, std::vector<bool>{false});
    EXPECT_EQ(provider().GetInt("k", 4), 4);
    EXPECT_TRUE(log.Contains("OrvRemoteSettings did NOT received!"));

    // The handshake succeeds later in the same run: new values, and readiness once more with true.
    RemoteInt k("k", 4);
    int updates = 0;
    k.ValueUpdated.Add([&] { ++updates; });
    Answer(R"({"k":8})");
    StepSeconds(0.05);
    EXPECT_EQ(readiness, (std::vector<bool>{false, true}));
    EXPECT_EQ(static_cast<int>(k), 8);
    // The change from 4 to 8 raises one update. The readiness report that follows a step later
    // raises no second one.
    EXPECT_EQ(updates, 1);
}

TEST_F(GmRemoteSettingsTest, AFailedHandshakeFallsBackToTheStoredCopyAndALaterSuccessReplacesIt) {
    engine::Preferences::SetString("settings", R"({"k":2,"f":"1.5","s":"old"})");
    RemoteInt k("k", 0);
    RemoteFloat f("f", 0);
    EXPECT_EQ(static_cast<int>(k), 0) << "nothing is read before the provider has settings";
    // The stored copy is read within this call: no frame is stepped before the values are checked.
    // The value of f is stored as text and still reads as 1.5.
    KesGm::SetStatus(Status::Failed);
    EXPECT_EQ(static_cast<int>(k), 2);
    EXPECT_FLOAT_EQ(static_cast<float>(f), 1.5f);
    RemoteString late("s", "");
    EXPECT_EQ(late.Value, "old") << "a variable made after the settings starts with their value";

    Answer(R"({"k":3})");
    EXPECT_EQ(static_cast<int>(k), 3);
    EXPECT_FLOAT_EQ(static_cast<float>(f), 1.5f) << "a key the new settings lack keeps its value";
    // The stored copy is replaced whole, not merged. The keys f and s are gone from it, and 1.5
    // lives on only in the variable.
    EXPECT_EQ(engine::Preferences::GetString("settings"), R"({"k":3})");
}

TEST_F(GmRemoteSettingsTest, AnAnswerWithoutSettingsStillMakesTheProviderReady) {
    engine::Preferences::SetString("settings", R"({"k":6})");
    Json answer = {{"ServerReturnCode", 0}, {"playerId", 1}};
    KesGm::Initialized().Raise(answer, KesGmGameSettings{});
    StepSeconds(0.05);
    // Readiness is true, unlike in the offline start with nothing stored, because the provider
    // falls back on the stored copy, which also gives k its 6.
    EXPECT_EQ(readiness, std::vector<bool>{true});
    EXPECT_EQ(provider().GetInt("k", 0), 6);
}

TEST_F(GmRemoteSettingsTest, VariablesConvertToText) {
    Answer(R"({"i":"12","f":0.25,"b":false,"s":"hi","bad":"x"})");
    RemoteInt i("i", 1);
    RemoteFloat f("f", 1);
    RemoteBool b("b", true);
    RemoteString s("s", "");
    // The default is true so that a false value can come only from the text "x" failing to parse.
    RemoteBool bad("bad", true);
    EXPECT_EQ(std::string(i), "12");
    EXPECT_EQ(std::string(f), "0.25");
    EXPECT_EQ(std::string(b), "False");
    EXPECT_EQ(s.ToString(), "hi");
    EXPECT_FALSE(bad.Value) << "an unparsable server value reads as false, not the default";
    EXPECT_TRUE(bad.Default());
}

}  // namespace

namespace {

using KestroGM::KesGmIDFAController;

// Deriving from the settings fixture gives these tests Answer(), since the prompt is switched by
// remote settings. The base fixture's own tests are not run again, because TEST_F ties each test
// to the class it names.
class GmTrackingAuthorizationTest : public GmRemoteSettingsTest {};

TEST_F(GmTrackingAuthorizationTest, NoPromptOnThisPlatformAndTheMarksFollowTheRemoteSwitch) {
    KesGmIDFAController::Initialize();
    int raised = 0;
    KesGmIDFAController::AuthorizationStatusChanged().Add([&](auto) { ++raised; });
    int ran = 0;
    // With no prompt to wait for, the callback runs inside this call. It is used up by that, so
    // the ExecuteCallback below finds nothing to run.
    KesGmIDFAController::TryToInitiateAuthorization(true, true, [&] { ++ran; });
    EXPECT_EQ(ran, 1) << "the callback runs at once";
    KesGmIDFAController::ExecuteCallback();
    EXPECT_EQ(ran, 1) << "and only once";
    EXPECT_TRUE(log.Contains("Request Authorization is ONLY avaliable in iOS"));

    // Settings turn the prompt off: a request changes nothing.
    engine::Preferences::SetString("settings", R"({"idfaAuthorizationEnabled":false})");
    // A failed status loads the stored settings without a handshake, so the switch is off before
    // the request is made.
    KesGm::SetStatus(Status::Failed);
    KesGmIDFAController::RequestAuthorization(false, false);
    EXPECT_FALSE(engine::Preferences::HasKey("idfaAuthorizationRequested"));

    Answer(R"({"idfaAuthorizationEnabled":true,"idfaAuthorizationWithCustomUi":true})");
    std::vector<std::pair<bool, bool>> overlays;
    KesGmIDFAController::IDFACustomUiAuthorizationInitiated().Add([&](bool a, bool b) {
        overlays.push_back({a, b});
    });
    // With the custom overlay enabled, this call announces the overlay through the event and
    // passes both flags on unchanged and in order. The request itself is made separately below.
    KesGmIDFAController::TriggerRequestAuthorization(true, false);
    EXPECT_EQ(overlays, (std::vector<std::pair<bool, bool>>{{true, false}}))
        << "the game's own overlay goes first";
    KesGmIDFAController::RequestAuthorization(true, false);
    // The mark is set even though this platform shows no prompt; the remote switch alone decides
    // it. With the switch off, the same kind of request left no mark.
    EXPECT_EQ(engine::Preferences::GetInt("idfaAuthorizationRequested"), 1);
    EXPECT_EQ(KesGmIDFAController::IDFAAuthorizationStatus,
              KestroGM::Models::IDFAAuthorizationStatus::NotNecessary);
    // The counter was attached before the first request, so it covers the whole test: none of
    // these calls reports a status change.
    EXPECT_EQ(raised, 0);
}

}  // namespace
