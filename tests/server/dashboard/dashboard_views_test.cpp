// The dashboard's views against stores filled with known rows, on SQLite and on PostgreSQL alike, and
// what a player sent coming back as data, never as markup.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "server/dashboard/dashboard_views.h"
#include "server/dashboard/level_funnel.h"
#include "support/pg_cluster.h"
#include "tests/server/dashboard/dashboard_fixture.h"

namespace gmserver::testing {
namespace {

using nlohmann::json;

constexpr int64_t kDayMs = 24 * 60 * 60 * 1000;
// 2026-12-20 00:00 UTC.
constexpr int64_t kDay0 = 1797724800000;

DeviceReport Device(const std::string& id, const std::string& model, const std::string& lang) {
    DeviceReport device;
    device.deviceId = id;
    device.deviceModel = model;
    device.lang = lang;
    return device;
}

// Sets a time on rows already stored, so that a test can place them on a chosen day. The SQL must
// take the time as its first parameter and the id as its second. The lock holds the database for
// the whole statement.
void At(GmStore& store, const std::string& sql, int64_t ms, int64_t id) {
    std::lock_guard lease(store.Db());
    store.Db().Prepare(sql).Bind(1, ms).Bind(2, id).Run();
}

// players holds the ids in order of registration, so players[0] is the player the comments call
// player 1.
struct Filled {
    int64_t game = 0;
    std::vector<int64_t> players;
};

// Five players in two cells; three play levels, one only started the game, one sent a bogus level name.
Filled Fill(GmStore& store) {
    GameConfig config;
    // Test 5 with two groups and no shares given; AbTestView reports that as equal shares of 1 and
    // 1.
    config.abTest = AbTest{5, 2, {}};
    Filled filled{store.CreateDevGame(HashSecret("secret"), config), {}};
    const char* models[] = {"Pixel 7", "Pixel 7", "<script>alert(1)</script>", "iPhone15,2", "Pixel 7"};
    // Three of these name a region (DE, US and 419); "English" and "de" do not, and so count as
    // unknown.
    const char* langs[] = {"de-DE", "en_US", "English", "es-419", "de"};
    for (int i = 0; i < 5; ++i) {
        filled.players.push_back(store
                                     .RegisterPlayer(filled.game,
                                                     Device(fmt::format("device-{}", i), models[i], langs[i]),
                                                     config.abTest)
                                     .id);
    }
    // A progress entry is the level, the number of runs, the seconds they took together, and 1 for
    // won or 0 for lost. {"L002", 2, 40, 0} is thus two lost runs of 40 seconds in all.
    int64_t p1 = filled.players[0], p2 = filled.players[1], p3 = filled.players[2];
    store.AddProgress(p1,
                      {{"GameStart", 1, 2, 1}, {"L001", 1, 30, 1}, {"L002", 2, 40, 0}, {"L002", 1, 20, 1}});
    store.AddProgress(p1, {{"L003", 1, 10, 0}});
    store.AddProgress(p2, {{"L001", 1, 50, 0}, {"L001", 1, 10, 1}, {"L002", 1, 15, 0}});
    store.AddProgress(p3, {{"L001", 2, 60, 0}}, "a");
    store.AddProgress(p3, {{"L001", 1, 30, 0}}, "b");
    store.AddProgress(p3, {{"L001", 1, 30, 0}}, "b");  // resent: counts once
    // GameStart is no level, and neither are the two names sent by player 5, so these two players
    // appear in no funnel step though they count as players.
    store.AddProgress(filled.players[3], {{"GameStart", 1, 2, 1}});
    store.AddProgress(filled.players[4], {{"Level2", 1, 5, 1}, {"L00x", 1, 5, 1}});

    // Days: players 1 and 2 came on day 0, the rest on day 2; player 1 came back on day 2.
    for (size_t i = 0; i < filled.players.size(); ++i) {
        // Each player's first time is 01:00 on the day; 3600000 is one hour.
        int64_t first = kDay0 + (i < 2 ? 0 : 2 * kDayMs) + 3600000;
        // The plain ? is parameter 1, which ?1 uses again, so both columns get the same time from
        // a single Bind.
        At(store, "UPDATE players SET created_at = ?, last_seen_at = ?1 WHERE id = ?2", first,
           filled.players[i]);
    }
    At(store, "UPDATE players SET last_seen_at = ? WHERE id = ?", kDay0 + 2 * kDayMs + 7200000, p1);
    // The number after the underscore in a key is a time in seconds. These lie just after 1970,
    // long before the players were created, so the entries are dated by when they arrived, which
    // the updates below set.
    store.AddSessionEntries(filled.game, p1, {{"1_1", 30, "{}"}, {"1_2", 45, "{}"}});
    store.AddSessionEntries(filled.game, p2, {{"2_1", 100, "{}"}});
    store.AddLegacySession(p3, {20, 0, 0, 0});
    At(store, "UPDATE session_entries SET received_at = ? WHERE player_id = ?", kDay0 + 1000, p1);
    At(store, "UPDATE session_entries SET received_at = ? WHERE player_id = ?", kDay0 + kDayMs + 1000, p2);
    At(store, "UPDATE legacy_sessions SET received_at = ? WHERE player_id = ?", kDay0 + kDayMs + 2000, p3);
    At(store, "UPDATE progress_batches SET received_at = ? WHERE player_id = ?", kDay0 + 5000, p1);
    At(store, "UPDATE progress_batches SET received_at = ? WHERE player_id = ?", kDay0 + 5000, p2);
    At(store, "UPDATE progress_batches SET received_at = ? WHERE player_id = ?", kDay0 + 2 * kDayMs, p3);
    // The first flag marks a subscription. The EUR prices add up to 5.00 and the USD ones to 1.50;
    // "free" is no decimal and has no currency.
    store.AddPayment(filled.game, p1, {false, "r1", "0.99", "EUR", true});
    store.AddPayment(filled.game, p1, {true, "r2", "4.01", "EUR", true});
    store.AddPayment(filled.game, p2, {false, "r3", "1.5", "USD", true});
    store.AddPayment(filled.game, p2, {false, "<img src=x onerror=alert(1)>", "free", std::nullopt, false});
    // Player 2's payments are 10 ms later than player 1's, so they lead the list of recent
    // payments. They are also the one thing that makes player 2 active on day 2.
    At(store, "UPDATE payments SET received_at = ? WHERE player_id = ?", kDay0 + 2 * kDayMs + 10, p1);
    At(store, "UPDATE payments SET received_at = ? WHERE player_id = ?", kDay0 + 2 * kDayMs + 20, p2);
    return filled;
}

// The expected JSON of one funnel step. step + 1 skips the "L", so "L002" gives level 2.
json Step(const char* step, int64_t players, int64_t won, int64_t lost, int64_t playersWon, int64_t median,
          int64_t stopped) {
    return {
        {"step", step}, {"level", std::stoi(step + 1)}, {"players", players},      {"won", won},
        {"lost", lost}, {"playersWon", playersWon},     {"medianSeconds", median}, {"stoppedHere", stopped}};
}

class DashboardViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::MakeTempDir("dashboard-views");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Call this once per test: the SQLite path is the same each time, so a second call would lead
    // back to a store that is already filled.
    std::vector<std::string> Stores() {
        return {(dir_ / "gm.sqlite").string(), testing_support::PgCluster::Shared().NewDatabase()};
    }

    std::filesystem::path dir_;
};

TEST_F(DashboardViewsTest, TheFunnelCountsRunsPlayersMediansAndWhereTheyStopped) {
    for (const std::string& location : Stores()) {
        SCOPED_TRACE(location);
        GmStore store(location);
        Filled filled = Fill(store);
        // On L001 the players spent 30, 50 + 10 = 60 and 60 + 30 = 90 seconds, so the median is
        // 60; on L002 it lies between 15 and 60, and 37.5 is cut to 37. A player counts as stopped
        // at the highest level they played: player 3 at L001, player 2 at L002 and player 1 at
        // L003.
        json funnel = FunnelView(store.Db(), filled.game)["steps"];
        EXPECT_EQ(funnel, json::array({Step("L001", 3, 2, 4, 2, 60, 1), Step("L002", 2, 1, 3, 1, 37, 1),
                                       Step("L003", 1, 0, 1, 0, 10, 1)}))
            << funnel.dump(1);

        // The test is read back from the store rather than taken from Fill, so this also checks
        // that it was saved with the game.
        std::optional<GameRecord> game = store.FindGame(filled.game);
        json cells = AbTestView(store.Db(), filled.game, game->config.abTest);
        EXPECT_EQ(cells["test"], json({{"id", 5}, {"groups", 2}, {"shares", {1, 1}}}));
        ASSERT_EQ(cells["cells"].size(), 2u);
        // Consecutive players alternate: 1, 3 and 5 in the first cell, 2 and 4 in the second.
        EXPECT_EQ(cells["cells"][0]["players"], 3);
        EXPECT_EQ(cells["cells"][1]["players"], 2);
        // Players 1 and 3 make up this funnel, as player 5 played no valid level. Their 30 and 90
        // seconds on L001 give a median of 60, and the three lost runs are all player 3's.
        EXPECT_EQ(cells["cells"][0]["funnel"],
                  json::array({Step("L001", 2, 1, 3, 1, 60, 1), Step("L002", 1, 1, 2, 1, 60, 0),
                               Step("L003", 1, 0, 1, 0, 10, 1)}));
        EXPECT_EQ(cells["cells"][1]["funnel"],
                  json::array({Step("L001", 1, 1, 1, 1, 60, 0), Step("L002", 1, 0, 1, 0, 15, 1)}));
    }
}

TEST_F(DashboardViewsTest, TheDailyViewsCountEachDayOfTheRange) {
    for (const std::string& location : Stores()) {
        SCOPED_TRACE(location);
        GmStore store(location);
        Filled filled = Fill(store);
        // The range is the four days ending with the day of the given time, here noon on day 2, so
        // index 0 is 2026-12-19 and index 3 is 2026-12-22.
        ViewRange range{filled.game, kDay0 + 2 * kDayMs + 12 * 3600000, 4};
        json players = PlayersView(store.Db(), range);
        EXPECT_EQ(players["total"], 5);
        // A player is active on a day with activity of any kind. On 2026-12-21 that is player 2's
        // session and player 3's legacy report; on 2026-12-22 players 1, 3, 4 and 5 were seen and
        // player 2 paid, which makes five.
        EXPECT_EQ(players["days"], json::parse(R"([
            {"day": "2026-12-19", "new": 0, "active": 0}, {"day": "2026-12-20", "new": 2, "active": 2},
            {"day": "2026-12-21", "new": 0, "active": 2}, {"day": "2026-12-22", "new": 3, "active": 5}])"))
            << players.dump(1);
        json sessions = SessionsView(store.Db(), range)["days"];
        EXPECT_EQ(sessions[1], json({{"day", "2026-12-20"},
                                     {"sessions", 1},
                                     {"players", 1},
                                     {"playSeconds", 75},
                                     {"averageSeconds", 75}}))
            << "two entries that arrived together are one session";
        // Player 2's 100 seconds and the 20 of player 3's legacy report make 120, an average of 60
        // over two sessions.
        EXPECT_EQ(sessions[2], json({{"day", "2026-12-21"},
                                     {"sessions", 2},
                                     {"players", 2},
                                     {"playSeconds", 120},
                                     {"averageSeconds", 60}}));
        EXPECT_EQ(sessions[3]["sessions"], 0);

        json payments = PaymentsView(store.Db(), range);
        json day = payments["days"][3];
        // All four payments count, the one without a usable price included; it is left out of the
        // amounts alone.
        EXPECT_EQ(day["payments"], 4);
        EXPECT_EQ(day["subscriptions"], 1);
        EXPECT_EQ(day["players"], 2);
        EXPECT_EQ(day["amounts"],
                  json::parse(R"([{"currency": "EUR", "sum": "5.00"}, {"currency": "USD", "sum": "1.50"}])"))
            << "a price that is no decimal stays out of the sums";
        ASSERT_EQ(payments["recent"].size(), 4u);
        // Newest first. Both of player 2's payments have the same time, so the one stored later
        // must come first. The markup comes back unchanged, which leaves escaping to the page.
        EXPECT_EQ(payments["recent"][0]["receipt"], "<img src=x onerror=alert(1)>");
        EXPECT_EQ(payments["recent"][0]["currency"], nullptr);
        EXPECT_EQ(PaymentsView(store.Db(), {filled.game, range.nowMs, 1})["days"].size(), 1u);
    }
}

TEST_F(DashboardViewsTest, DevicesAndCountriesComeFromWhatTheDevicesSaid) {
    GmStore store((dir_ / "gm.sqlite").string());
    Filled filled = Fill(store);
    json devices = DevicesView(store.Db(), filled.game);
    EXPECT_EQ(devices["devices"][0], json({{"model", "Pixel 7"}, {"players", 3}}));
    EXPECT_EQ(devices["devices"].size(), 3u);
    // "English" and "de" make the two unknowns; with DE, US and 419 that gives four entries.
    EXPECT_EQ(devices["countries"][0], json({{"country", "unknown"}, {"players", 2}}));
    EXPECT_EQ(devices["countries"].size(), 4u) << devices["countries"];

    // The separator may be '-' or '_', the region is put in upper case, and a script such as Latn
    // is skipped on the way to it. A script alone, an empty region or a language of one letter
    // gives "unknown".
    const std::pair<const char*, const char*> cases[] = {
        {"de-DE", "DE"},        {"de_de", "DE"},    {"en-Latn-GB", "GB"}, {"es-419", "419"},
        {"English", "unknown"}, {"de", "unknown"},  {"", "unknown"},      {"x-DE", "unknown"},
        {"zh-Hant", "unknown"}, {"en-", "unknown"},
    };
    for (const auto& [lang, country] : cases) EXPECT_EQ(CountryOfLanguage(lang), country) << lang;
}

TEST(DashboardValues, DecimalSumsAreExactAndRefuseWhatIsNoPlainDecimal) {
    // Sums show at least two decimals and more where needed, as in 2.125. The second case has 18
    // digits, more than a double can hold exactly, and must carry through all of them.
    EXPECT_EQ(DecimalSum({"0.1", "0.2"}), "0.30");
    EXPECT_EQ(DecimalSum({"999999999999.999999", "0.000001"}), "1000000000000.00");
    EXPECT_EQ(DecimalSum({"2", "0.125"}), "2.125");
    // The last of these has 13 digits before the point where 12 are accepted above, and 1.0000001
    // has seven decimals where six are. One bad price gives no sum at all.
    for (const char* bad : {"", ".5", "5.", "-1", "1e3", "1.0000001", "1,5", "1234567890123"})
        EXPECT_EQ(DecimalSum({bad}), std::nullopt) << bad;
    EXPECT_EQ(DayText(0), "1970-01-01");
    // DayText takes days since 1970, not milliseconds: 1797724800000 / 86400000 = 20807.
    EXPECT_EQ(DayText(kDay0 / kDayMs), "2026-12-20");
    // A level is a capital L followed by digits alone, and ten digits are too many. Leading zeros
    // are dropped, so L012 is level 12.
    for (const char* name : {"GameStart", "L", "Lx1", "L1234567890", "l001"})
        EXPECT_EQ(LevelOfStep(name), std::nullopt);
    EXPECT_EQ(LevelOfStep("L012"), 12);
}

class DashboardViewsOverHttpsTest : public DashboardFixture {};

TEST_F(DashboardViewsOverHttpsTest, WhatAPlayerSentIsReturnedAsAJsonStringAsItCame) {
    StartDashboard();
    AddAdmin();
    SignedIn session = SignInAsAdmin();
    httplib::Params fields = InitializeFields("device-x");
    // Params is a multimap, so without the erase the insert would add a second deviceModel beside
    // the first. The byte \xff cannot occur in UTF-8 and must come back as U+FFFD, the bytes EF BF
    // BD.
    fields.erase("deviceModel");
    fields.insert({"deviceModel", "<script>alert(\"x\")</script>\xff"});
    ASSERT_EQ(Post("initialize", fields).status, 200);
    DashboardAnswer answer = Get("/api/devices", session);
    ASSERT_EQ(answer.status, 200) << answer.text;
    EXPECT_EQ(answer.headers.find("Content-Type")->second, "application/json");
    EXPECT_EQ(answer.body["devices"][0]["model"], "<script>alert(\"x\")</script>\xef\xbf\xbd")
        << "a byte that is no UTF-8 is replaced, not the view failed";
    // Every view must still answer with that model in the store. 366 is the longest range
    // accepted; 0, 367 and a value that is no number get 400 below.
    for (const char* view : {"/api/players", "/api/sessions", "/api/funnel", "/api/abtest", "/api/payments",
                             "/api/settings", "/api/audit", "/api/players?days=366"}) {
        EXPECT_EQ(Get(view, session).status, 200) << view;
    }
    for (const char* bad : {"/api/players?days=0", "/api/players?days=367", "/api/players?days=x"})
        EXPECT_EQ(Get(bad, session).status, 400) << bad;
    EXPECT_EQ(Get("/api/nothing", session).status, 404);
    // The session and token are valid, so the 405 comes from the method alone: the path exists but
    // takes no POST, unlike the unknown path above, which is a 404.
    EXPECT_EQ(Request("POST", "/api/players", session.cookie, session.csrfToken).status, 405);
}

}  // namespace
}  // namespace gmserver::testing
