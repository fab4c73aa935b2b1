// The game against the real local GM server: levels played through the scene's own flow leave progress
// and session rows in the server's store, and the server's report shows them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/core/assets_directory.h"
#include "engine/prefs/preferences.h"
#include "engine/resources/resources.h"
#include "framework/analytics/analytics_sdk.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm/internet_connection_controller.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "framework/gm/kes_gm_idfa_controller.h"
#include "framework/gm/kes_gm_server_settings.h"
#include "framework/navigation/nav.h"
#include "game/characters/match_controller.h"
#include "game/data/player_data.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/flow/game_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/game_components.h"
#include "game/input/tutorial_controller.h"
#include "game/ui/game_over_panel.h"
#include "server/gm_server.h"
#include "server/gm_store.h"
#include "server/report.h"
#include "support/prefs_fixture.h"

namespace {

using namespace Game::Scripts;
using namespace Game::Scripts::Controllers;
using Game::Scripts::Models::PlayerData;

// Runs the game against a server living in the same process, with its data in the test's own
// directory, so each test starts with an empty store.
class GameGmReportTest : public testing_support::PrefsRuntimeTest {
protected:
    void SetUp() override {
        PrefsRuntimeTest::SetUp();
        stepBudget = Loopback(std::chrono::seconds(15));
        RegisterGameComponents();
        PlayerData::Stats() = PlayerData::DefaultStats();
        GameController::SetIsInitialized(false);
        // Fixes the answer about the network, so the online path is taken whatever the state of
        // the machine.
        KestroUtils::InternetConnectionController::SetProbe(
            [] { return KestroUtils::NetworkReachability::ReachableViaLocalAreaNetwork; });
        serverDir = dir / "gm-server";
        server = std::make_unique<gmserver::GmServer>(gmserver::GmServerOptions{serverDir, 0, {}});
        // The client settings are read from the server's own directory, so the server has to be
        // started before they are loaded.
        server->Start();
        std::string error;
        auto settings = KestroGM::KesGmServerSettings::Load(serverDir / "client-gm.json", error);
        ASSERT_TRUE(settings) << error;
        ASSERT_TRUE(KestroGM::KesGmServerSettings::Use(settings));
    }
    void TearDown() override {
        // The runtime goes before the server, so that no part of the game is left talking to a
        // server that has already been destroyed.
        runtime.reset();
        server.reset();
        engine::Resources::SetAssetsDirectory(engine::BuiltAssetsDirectory());
        PrefsRuntimeTest::TearDown();
    }
    /// Ends the current level's match the way the scene's test path does, and claims the reward.
    void PlayOut(bool success) {
        TutorialController::Instance()->StopActiveTutorial();  // the drag gesture
        // Gives the level a measurable length: two levels at 4 s each are what the check for at
        // least 8 level seconds rests on.
        StepSeconds(4);                                        // some play
        auto* level =
            static_cast<Behaviours::BumpaLevelBehaviour*>(InGameController::Instance()->CurrentLevel());
        level->MatchController()->CompleteMatch(success);
        StepSeconds(3.5);
        auto* panel = dynamic_cast<UI::GameOverPanel*>(KestroNavigation::Nav::Panel()->ActiveView.Get());
        // A failure here leaves only this helper; the test goes on and fails at its later checks.
        ASSERT_NE(panel, nullptr);
        StepSeconds(0.6);  // the pop-up
        panel->OnClaimButtonClicked();
        StepSeconds(3.5);  // the coins fly, then the panel reports
        StepSeconds(1.5);  // the next level behind the fade
    }

    std::filesystem::path serverDir;
    std::unique_ptr<gmserver::GmServer> server;
};

TEST_F(GameGmReportTest, PlayedLevelsAndPlayTimeReachTheServerAndItsReport) {
    ASSERT_TRUE(engine::Resources::LoadSceneFile("Scenes/Game")) << log.Dump();
    // Two separate gates: the GM side has to have finished with the server, and the game has to be
    // ready. The current level is created later still, hence the second wait.
    ASSERT_TRUE(StepUntil([] { return KestroGM::KesGm::IsInitialized() && GameController::IsInitialized(); }))
        << log.Dump();
    ASSERT_TRUE(StepUntil([] { return InGameController::Instance()->CurrentLevel() != nullptr; }));
    StepSeconds(1);
    PlayOut(true);
    PlayOut(false);
    // Raised by hand in place of the platform, so that the session shows up in the store without
    // closing the game.
    KestroGM::KesGmControllerBase::PauseStateChanged().Raise(true);  // the app goes to the background
    // A second store on the server's database file, so the checks see what was really written and
    // not what the client believes it sent.
    gmserver::GmStore store(serverDir / "gm.sqlite");
    // The rows arrive some time after the play, so the summary is polled until all its parts are
    // right; on a timeout the report shows how far it got.
    ASSERT_TRUE(StepUntil([&] {
        auto players = store.PlayerSummaries();
        return players.size() == 1 && players[0].levelsWon == 1 && players[0].levelsLost == 1 &&
               players[0].sessions == 1;
    })) << gmserver::FormatReport(store.PlayerSummaries())
        << log.Dump();

    auto player = store.PlayerSummaries().at(0);
    EXPECT_EQ(player.playerId, KestroGM::KesGm::PlayerId());
    EXPECT_GE(player.levelSeconds, 8);
    // Each round steps 4 + 3.5 + 0.6 + 3.5 + 1.5 = 13.1 s, about 26 s for both, so 15 s leaves
    // ample room for how sessions are timed.
    EXPECT_GE(player.playSeconds, 15);
    std::string report = gmserver::FormatReport(store.PlayerSummaries());
    EXPECT_NE(report.find(KestroGM::KesGm::Config()->DeviceId()), std::string::npos) << report;

    // The first level's analytics event, once, in what the services were given.
    std::ifstream journal(KestroAnalytics::AnalyticsJournal::Path());
    int firstLevel = 0;
    // Adds 1 for each line that holds both texts, so the same event written for another service is
    // not counted. Two games have ended by now, yet only one such line may exist.
    for (std::string line; std::getline(journal, line);)
        firstLevel += line.find("EngineAnalytics") != std::string::npos &&
                      line.find("\"FirstLevelCompleted\"") != std::string::npos;
    EXPECT_EQ(firstLevel, 1);
}

}  // namespace
