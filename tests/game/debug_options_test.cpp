// The debug options page against the real local GM server: what it shows before and after the handshake,
// the A/B buttons and clearing every stored value, the test analytics events and the league data.
#include "game/debug/sr_options.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/resources/object_file.h"
#include "engine/scene/game_object.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm_reporting_support.h"
#include "framework/navigation/nav.h"
#include "game/data/player_data.h"
#include "game/game_components.h"
#include "plugins/stats/player_stats.h"

namespace {

using engine::Preferences;
using KestroGM::KesGm;

/// Rows in the preference file as a fresh process would find them.
int StoredRows(const std::filesystem::path& file) {
    // A separate read-only connection sees what has been committed to the file, not what the
    // client still holds in memory.
    sqlite3* db = nullptr;
    // Stays -1 when the file or the table cannot be read, so a failed read is not mistaken for an
    // empty store, which gives 0.
    int rows = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM prefs", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int(st, 0);
        // SQLite accepts a null statement here, so a failed prepare needs no case of its own.
        sqlite3_finalize(st);
    }
    // Closed after a failed open too, because SQLite normally hands back a handle in that case as
    // well.
    sqlite3_close(db);
    return rows;
}

// Adds the player's stats and the game components to the reporting tests, whose peer counts the
// client's requests and can be scripted to refuse them.
class DebugOptionsTest : public gmtest::GmReportingTest {
protected:
    void SetUp() override {
        GmReportingTest::SetUp();
        // The stats are static and keep changes from an earlier test, so they go back to their
        // defaults before PlayerStats is initialized with them.
        Game::Scripts::Models::PlayerData::Stats() = Game::Scripts::Models::PlayerData::DefaultStats();
        Plugins::OrvStats::PlayerStats::Initialize(Game::Scripts::Models::PlayerData::Stats());
        Game::Scripts::RegisterGameComponents();
    }
    static SROptions& Options() { return SROptions::Current(); }
    std::filesystem::path PrefsFile() const { return dir / "prefs.db"; }
    /// Values the game and the client keep, saved so that they are on disk.
    void StoreSomething() {
        Game::Scripts::Models::PlayerData::Instance().SetCurrencyAmount(250);
        Plugins::OrvStats::PlayerStats::SaveDirtyStats();
        Preferences::SetString("marker", "kept");
        Preferences::Save();
        // The marker alone would make one row, so more than one means that at least one other
        // value has reached the disk.
        ASSERT_GT(StoredRows(PrefsFile()), 1);
    }
};

// Passes through three stages: no client, a client that has booted, and a client that has finished
// the handshake. The player id shows the placeholder in the first two, while the server's address
// is known as soon as the client has booted.
TEST_F(DebugOptionsTest, TheOptionsShowTheClientBeforeAndAfterTheHandshake) {
    StartServerAndPeer();
    EXPECT_EQ(Options().PlayerId(), "Not Initialized yet.");
    EXPECT_EQ(Options().AbTestId(), 0);
    Options().SetAbTestId(5);  // no client yet: nothing to change, nothing breaks

    BootClient();
    EXPECT_EQ(Options().PlayerId(), "Not Initialized yet.");
    EXPECT_EQ(Options().ConnectedServer(), "GM : " + peer->TrackerUrl());
    ASSERT_TRUE(StepUntil([] { return KesGm::IsInitialized(); })) << log.Dump();
    EXPECT_EQ(Options().PlayerId(), std::to_string(KesGm::PlayerId()));
    // Without this line a client that still had the id 0 would pass the comparison above.
    EXPECT_NE(Options().PlayerId(), "0");

    // The setters write straight into the client's config; sending the cell is left to
    // UpdateAbTest and ClearAbTest.
    Options().SetAbTestId(7);
    Options().SetAbTestGroup(2);
    EXPECT_EQ(KesGm::Config()->AbTestId, 7);
    EXPECT_EQ(KesGm::Config()->AbTestGroup, 2);
    EXPECT_EQ(peer->Seen("updatePlayerAbTestAttributes"), 0) << "writing the cell changes memory only";

    Options().SetLevel(12);
    // -5 lies below the allowed range and is raised to -1, while the level 12 and the position 3
    // are stored as given.
    Options().SetLeague(-5);
    Options().SetPositionInTheLeague(3);
    auto& data = Game::Scripts::Models::PlayerData::Instance();
    EXPECT_EQ(data.PlayerLevel(), 12);
    EXPECT_EQ(Options().League(), -1) << "the stat's lower bound";
    EXPECT_EQ(data.LeaderboardPosition(), 3);
}

TEST_F(DebugOptionsTest, UpdateAbTestBeforeTheHandshakeSendsNothingAndNeverQuits) {
    StartServerAndPeer();
    // With the network reported as unreachable the handshake cannot finish, so the client stays
    // booted but not initialized. This is set before BootClient so that it holds from the first
    // attempt.
    reachability = KestroUtils::NetworkReachability::NotReachable;
    BootClient();
    StoreSomething();
    Options().UpdateAbTest();
    Options().ClearAbTest();
    // The checks below are about things that must not happen, so some time has to pass before they
    // mean anything.
    StepSeconds(1);
    EXPECT_TRUE(log.Contains("Kestro GM is NOT initialized yet!")) << log.Dump();
    EXPECT_EQ(peer->Seen("updatePlayerAbTestAttributes"), 0);
    EXPECT_FALSE(runtime->QuitRequested());
    EXPECT_EQ(Preferences::GetString("marker"), "kept");
}

TEST_F(DebugOptionsTest, AnAcceptedCellClearsEveryStoredValueAndQuitsARefusedOneNeither) {
    StartServerAndPeer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    StoreSomething();

    // The fault is scripted for one request: the first update is refused with status 500 and the
    // second goes through.
    peer->Script("updatePlayerAbTestAttributes", {gmtest::Fault::Status500}, 1);
    Options().SetAbTestId(4);
    Options().SetAbTestGroup(1);
    Options().UpdateAbTest();
    ASSERT_TRUE(StepUntil([&] { return log.Contains("AB Test update FAILED!"); }));
    // A refused cell leaves the game running and the stored values in place. Clearing and quitting
    // follow after the server has accepted the cell.
    EXPECT_FALSE(runtime->QuitRequested());
    EXPECT_EQ(Preferences::GetString("marker"), "kept");

    // Quit handlers save what they hold (stats, play time); the cleared store must stay empty all the same.
    runtime->ApplicationQuit.Add([] {
        Plugins::OrvStats::PlayerStats::SaveDirtyStats();
        Preferences::SetString("written at quit", "x");
    });
    // The cell with id 4 and group 1 is still in the config from the first attempt, so the same
    // values are sent again and must arrive at the server.
    Options().UpdateAbTest();
    ASSERT_TRUE(StepUntil([&] { return runtime->QuitRequested(); })) << log.Dump();
    EXPECT_EQ(Store().PlayerSummaries().at(0).abTestId, 4);
    EXPECT_EQ(Store().PlayerSummaries().at(0).abTestGroup, 1);
    EXPECT_EQ(StoredRows(PrefsFile()), 0);
    // Changes a stat after the store was cleared, so the quit handler has something to save. The
    // count of 0 at the end shows that neither this stat nor the handler's direct write reached
    // the file.
    Game::Scripts::Models::PlayerData::Instance().SetCurrencyAmount(9);
    // The request to quit seen above does not stand for the handlers having run; this call
    // notifies them.
    runtime->NotifyQuit();
    EXPECT_EQ(StoredRows(PrefsFile()), 0);
}

TEST_F(DebugOptionsTest, ClearAbTestSendsTheEmptyCell) {
    StartServerAndPeer();
    ASSERT_TRUE(BootAndWait()) << log.Dump();
    // The id 6 exists in the client's config alone when ClearAbTest runs, so 0 and 0 on the server
    // show that the empty cell was sent and not the edited one.
    Options().SetAbTestId(6);
    Options().ClearAbTest();
    ASSERT_TRUE(StepUntil([&] { return runtime->QuitRequested(); })) << log.Dump();
    EXPECT_EQ(Store().PlayerSummaries().at(0).abTestId, 0);
    EXPECT_EQ(Store().PlayerSummaries().at(0).abTestGroup, 0);
}

// Needs neither a server nor a client. The keys are gone and the quit is requested when the call
// returns, whereas the A/B buttons have to wait for the server's answer.
TEST_F(DebugOptionsTest, ClearPreferencesDeletesEveryKeyAndQuits) {
    StoreSomething();
    Options().ClearPreferences();
    EXPECT_TRUE(runtime->QuitRequested());
    EXPECT_FALSE(Preferences::HasKey("marker"));
    EXPECT_EQ(StoredRows(PrefsFile()), 0);
}

TEST_F(DebugOptionsTest, TheTestEventsCarryTheirParameters) {
    std::vector<std::pair<std::string, KestroAnalytics::AnalyticsParameters>> sent;
    // Removed with the test: the list it fills lives on this test's stack.
    auto& reports = KestroAnalytics::KesAnalyticsController::ReportSent();
    engine::ScopedConnection listening(
        reports, reports.Add([&](const std::string& name, std::optional<float> value,
                                 const std::optional<KestroAnalytics::AnalyticsParameters>& parameters) {
            // The test events carry named parameters and no separate number.
            EXPECT_FALSE(value.has_value());
            // An event without parameters would be kept as null, so it would still count in the
            // size check and then fail the comparison of its text.
            sent.emplace_back(name, parameters.value_or(nullptr));
        }));
    Options().SendStringAndIntParameter();
    Options().SendOnlyStringParameter();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, "Test Event 1");
    EXPECT_EQ(sent[0].second.dump(), R"({"TestKey1":"TestValue1","TestKey2":33})");
    EXPECT_EQ(sent[1].first, "Test Event 2");
    EXPECT_EQ(sent[1].second.dump(), R"({"TestKey1":"TestValue1","TestKey2":"TestValue2"})");
}

TEST_F(DebugOptionsTest, ThePanelServiceListsEveryOptionInDeclarationOrder) {
    // The second call must not register the options again, so one container is expected
    // afterwards.
    SROptions::OnStartup();
    SROptions::OnStartup();
    ASSERT_EQ(engine::DebugPanelService::OptionContainers().size(), 1u);
    using Kind = engine::DebugOption::Kind;
    // Name, kind and position of each option are fixed here. A new option needs an entry at the
    // same place, and the indices 10, 11 and 12 used below shift when it is inserted before them.
    const std::vector<std::pair<std::string, Kind>> expected = {
        {"PlayerId", Kind::Text},
        {"ConnectedServer", Kind::Text},
        {"Level", Kind::Int},
        {"AbTestId", Kind::Int},
        {"AbTestGroup", Kind::Int},
        {"UpdateAbTest", Kind::Button},
        {"ClearAbTest", Kind::Button},
        {"SendStringAndIntParameter", Kind::Button},
        {"SendOnlyStringParameter", Kind::Button},
        {"LeagueData", Kind::Text},
        {"League", Kind::Int},
        {"PositionInTheLeague", Kind::Int},
        {"ClearPreferences", Kind::Button},
    };
    auto options = engine::DebugPanelService::SortedOptions();
    // Stops the test on a mismatch, because the loop reads both lists with the same index.
    ASSERT_EQ(options.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(options[i]->name, expected[i].first);
        EXPECT_EQ(options[i]->kind, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(options[11]->displayName, "Position In The League");
    // The panel limits League to the same lower bound of -1 that the setter applies, so -7 becomes
    // -1.
    EXPECT_EQ(options[10]->Clamp(-7), -1);
    EXPECT_EQ(options[12]->confirmation, "Clear all stored data?");

    std::vector<std::string> changed;
    // One call has to reach both events, the options' own first and the panel's second. The prefix
    // tells them apart in the shared list.
    Options().PropertyChanged.Add([&](SROptions&, const std::string& name) { changed.push_back(name); });
    Options().InterfacePropertyChangedEventHandler().Add(
        [&](engine::DebugOptionContainer&, const std::string& name) { changed.push_back("panel:" + name); });
    Options().OnPropertyChanged("Level");
    EXPECT_EQ(changed, (std::vector<std::string>{"Level", "panel:Level"}));
}

// A panel manager with a game-over panel whose league table holds two leagues, and a loading panel.
constexpr const char* kPanels =
    R"({"name": "UI", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
  {"type": "PanelManager", "fields": {"Variations": {"m_keys": ["Default"], "m_values": [{
     "m_keys": ["GameOverPanel", "LoadingPanel"], "m_values": ["GameOver", "Loading"]}]}}},
  {"type": "Nav"}],
 "children": [
  {"name": "GameOver", "active": false, "components": [{"type": "RectTransform"},
     {"type": "GameOverPanel", "fields": {"ContentType": "GameOverPanel", "_leagueTable": "GameOver/Leagues"}}],
   "children": [{"name": "Leagues", "components": [{"type": "LeagueTableElement", "fields": {"Leagues": [
     {"LeagueName": "Bronze", "PlayerCount": 50, "MINProgressAmount": 0, "MAXProgressAmount": 99},
     {"LeagueName": "Silver", "PlayerCount": 40, "MINProgressAmount": 100, "MAXProgressAmount": 299}]}}]}]},
  {"name": "Loading", "active": false, "components": [{"type": "RectTransform"},
     {"type": "LoadingPanel", "fields": {"ContentType": "LoadingPanel"}}]}]})";

TEST_F(DebugOptionsTest, LeagueDataListsTheGameOverPanelsLeagues) {
    // Asked before the tree is built, which must give an empty text and not an error.
    EXPECT_EQ(Options().LeagueData(), "") << "no panel manager";
    engine::ObjectFile file("panels.json");
    // The game-over panel is inactive in kPanels and is not opened here, so its league table has
    // to be found on a panel that was not shown.
    file.BuildTemplate(nlohmann::json::parse(kPanels), nullptr, "UI");
    for (auto& e : file.Errors()) ADD_FAILURE() << e;
    Step();
    // Each league makes a block that starts and ends with a newline, which leaves an empty line
    // between two blocks. They follow the order of the data, and PlayerCount 50 appears as Total
    // Competitors.
    EXPECT_EQ(Options().LeagueData(),
              "\nLeague Name: Bronze\nTotal Competitors: 50\nMin Progress: 0\nMax Progress: 99\n"
              "\nLeague Name: Silver\nTotal Competitors: 40\nMin Progress: 100\nMax Progress: 299\n");
}

}  // namespace
