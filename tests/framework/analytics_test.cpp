// The analytics controller and its connectors, the social SDK start, over the desktop journal that shows
// what each outside service would have been given.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/scene/game_object.h"
#include "framework/analytics/analytics_sdk.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/analytics/kes_facebook_controller.h"
#include "gm_reporting_support.h"

namespace {

using KestroAnalytics::AnalyticsJournal;
using KestroAnalytics::AnalyticsParameters;
using KestroAnalytics::KesAnalyticsController;
using KestroAnalytics::KesGameAnalyticsConnector;

// Tests act through the controllers and then judge them by the journal file, so the assertions
// cover what each service would receive and in which order.
class AnalyticsTest : public gmtest::GmReportingTest {
protected:
    void AddController() {
        engine::GameObject::Create("Analytics")->AddComponent<KesAnalyticsController>();
        // One frame passes before the caller goes on, so reports are made to a controller that has
        // been through a step.
        Step();
    }
    /// The journal's lines of one service.
    static std::vector<nlohmann::json> Journal(const std::string& sdk) {
        // The file is opened and parsed anew at each call, so the result is a snapshot in the
        // order of writing. A file that does not exist yet gives an empty list, which is what lets
        // a test assert that nothing was sent. A line that is not valid JSON throws.
        std::vector<nlohmann::json> out;
        std::ifstream in(AnalyticsJournal::Path());
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            if (j["sdk"] == sdk) out.push_back(j);
        }
        return out;
    }
    // Keeps only the event ids, since the service's journal also holds set-up calls such as
    // configureUserId and initialize.
    static std::vector<std::string> DesignEvents() {
        std::vector<std::string> out;
        for (auto& j : Journal("GameAnalytics"))
            if (j["call"] == "newDesignEvent") out.push_back(j["eventId"]);
        return out;
    }
    static std::vector<std::string> EngineEvents() {
        std::vector<std::string> out;
        for (auto& j : Journal("EngineAnalytics")) out.push_back(j["eventName"]);
        return out;
    }
};

TEST_F(AnalyticsTest, TheDesignEventIdTakesUpToFourParametersInTheirOrder) {
    auto params = [](int n) {
        // Made as an empty object on purpose: params(0) must be a map with no entries, which is a
        // different input from nullopt or a null value.
        AnalyticsParameters p = AnalyticsParameters::object();
        for (int i = 1; i <= n; ++i) p["K" + std::to_string(i)] = i;
        return p;
    };
    struct Case {
        // Nullopt stands for no parameters at all; both it and an empty map give the bare event
        // name.
        std::optional<AnalyticsParameters> parameters;
        std::string id;
    } cases[] = {
        {std::nullopt, "E"},
        {params(0), "E"},
        {params(1), "E:K1_1"},
        {params(2), "E:K1_1:K2_2"},
        {params(3), "E:K1_1:K2_2:K3_3"},
        {params(4), "E:K1_1:K2_2:K3_3:K4_4"},
        {params(6), "E:K1_1:K2_2:K3_3:K4_4"},
        {AnalyticsParameters{{"b", true}, {"a", 2.5}, {"n", nullptr}, {"s", "x"}}, "E:b_True:a_2.5:n_:s_x"},
        {AnalyticsParameters::array({1, 2}), "E"},
        {AnalyticsParameters("text"), "E"},
    };
    // The fifth and later parameters are dropped, so six give the same id as four. In the mixed
    // case the keys keep the order they were written in, b before a, true is spelled True, and
    // null leaves nothing after the underscore.
    for (const auto& c : cases)
        EXPECT_EQ(KesGameAnalyticsConnector::MapDictionaryToHierarchyString("E", c.parameters), c.id);
    EXPECT_TRUE(log.Contains("You have tried to send an event with empty parameters dictionary in E event."));
    // Two cases are not maps, the array and the plain text, and each logs this line once.
    EXPECT_EQ(log.Count("The parameters of the E event are not a map: the event goes without them."), 2);
}

TEST_F(AnalyticsTest, EventsReachTheEngineServiceAtOnceAndGameAnalyticsAfterTheHandshakeInOrder) {
    StartServer();
    BootClient();
    AddController();
    // Reported before the client has finished its handshake, so the two services must treat it
    // differently: one records it now, the other has to hold it.
    KesAnalyticsController::Report("Test Event 1", std::nullopt,
                                   AnalyticsParameters{{"TestKey1", "TestValue1"}, {"TestKey2", 33}});
    KesAnalyticsController::Report("Second");
    EXPECT_EQ(EngineEvents(), (std::vector<std::string>{"Test Event 1", "Second"}));
    EXPECT_TRUE(Journal("GameAnalytics").empty()) << "nothing reaches GameAnalytics before the handshake";
    EXPECT_EQ(Journal("EngineAnalytics")[0]["parameters"]["TestKey2"], 33);

    ASSERT_TRUE(StepUntil([] { return KestroGM::KesGm::IsInitialized(); })) << log.Dump();
    auto ga = Journal("GameAnalytics");
    // Guards the indexing that follows: with fewer than two lines the test ends here.
    ASSERT_GE(ga.size(), 2u);
    // The user id has to be configured ahead of initialize, and it is the player id, known here
    // once the handshake is through.
    EXPECT_EQ(ga[0]["call"], "configureUserId");
    EXPECT_EQ(ga[0]["userId"], std::to_string(KestroGM::KesGm::PlayerId()));
    EXPECT_EQ(ga[1]["call"], "initialize");
    // FirstOpen goes ahead of the two held events here, although they were reported earlier. The
    // engine service, which waits for nothing, has it last.
    EXPECT_EQ(DesignEvents(), (std::vector<std::string>{
                                  "FirstOpen", "Test Event 1:TestKey1_TestValue1:TestKey2_33", "Second"}));
    EXPECT_EQ(EngineEvents().back(), "FirstOpen");
}

TEST_F(AnalyticsTest, FirstOpenAndFirstLevelCompletedGoOncePerInstallation) {
    StartServer();
    for (int launch = 0; launch < 2; ++launch) {
        // The second round starts the client again on the same installation. What was remembered
        // about FirstOpen and the first level must survive this, or the lists below would hold
        // each name twice.
        if (launch) Relaunch();
        BootClient();
        AddController();
        ASSERT_TRUE(StepUntil([] { return KestroGM::KesGm::IsInitialized(); })) << log.Dump();
        KesAnalyticsController::ReportFirstLevelCompleted();
        // Called twice in one launch as well, so that the rule is tested both within a launch and
        // across two.
        KesAnalyticsController::ReportFirstLevelCompleted();
    }
    EXPECT_EQ(EngineEvents(), (std::vector<std::string>{"FirstOpen", "FirstLevelCompleted"}));
    EXPECT_EQ(DesignEvents(), (std::vector<std::string>{"FirstOpen", "FirstLevelCompleted"}));

    // A cleared installation reports it again; one that carries the older key never does.
    KesAnalyticsController::ResetFirstLevelCompleted();
    KesAnalyticsController::ReportFirstLevelCompleted();
    EXPECT_EQ(EngineEvents().back(), "FirstLevelCompleted");
    // FirstOpen, the first FirstLevelCompleted and the one after the reset make 3. The count must
    // still be 3 at the end, when the older key is present.
    EXPECT_EQ(EngineEvents().size(), 3u);
    KesAnalyticsController::ResetFirstLevelCompleted();
    engine::Preferences::SetInt(KesAnalyticsController::LegacyFirstLevelCompletedKey, 1);
    // Run again after the older key has been written, so that the controller starts up with that
    // key in place.
    KesAnalyticsController::Initialize();
    KesAnalyticsController::ReportFirstLevelCompleted();
    EXPECT_EQ(EngineEvents().size(), 3u);
}

TEST_F(AnalyticsTest, TheSocialSdkStartsEnablesTrackingAndActivates) {
    KestroFacebook::KesFacebookController::Initialize();
    // The order matters as much as the number: init first, then the tracking flag, then
    // activation.
    auto calls = Journal("Facebook");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0]["call"], "init");
    EXPECT_EQ(calls[1]["call"], "setAdvertiserTrackingEnabled");
    EXPECT_EQ(calls[1]["enabled"], true);
    EXPECT_EQ(calls[2]["call"], "activateApp");
    EXPECT_TRUE(log.Contains("Initializing Facebook SDK"));
    EXPECT_TRUE(log.Contains("Facebook initialize result: True"));
    EXPECT_TRUE(log.Contains("Facebook activated"));

    // Cleared so that the next check can only be met by the second Initialize.
    log.Clear();
    KestroFacebook::KesFacebookController::Initialize();
    EXPECT_TRUE(log.Contains("Facebook SDK is already INITIALIZED!"));
    // The 3 lines from the first call plus 2 from this one.
    EXPECT_EQ(Journal("Facebook").size(), 5u) << "tracking flag and activation again, no second init";

    // The argument says whether the game is shown: false stops game time and true lets it run
    // again.
    KestroFacebook::KesFacebookController::OnHideUnity(false);
    EXPECT_EQ(clock().TimeScale(), 0.0f);
    KestroFacebook::KesFacebookController::OnHideUnity(true);
    EXPECT_EQ(clock().TimeScale(), 1.0f);
}

}  // namespace
