// Sessions grouped from the reports the game sends during play, on SQLite and on PostgreSQL alike.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "server/dashboard/dashboard_views.h"
#include "server/dashboard/play_sessions.h"
#include "support/pg_cluster.h"
#include "tests/server/dashboard/dashboard_fixture.h"

namespace gmserver::testing {
namespace {

using nlohmann::json;

constexpr int64_t kDayMs = 24 * 60 * 60 * 1000;
// 2026-12-20 00:00 UTC.
constexpr int64_t kDay0 = 1797724800000;

constexpr int64_t Clock(int64_t day, int64_t h, int64_t m, int64_t s) {
    return kDay0 + day * kDayMs + ((h * 60 + m) * 60 + s) * 1000;
}

void SetTime(GmStore& store, const std::string& sql, int64_t value, const auto& where) {
    std::lock_guard lease(store.Db());
    store.Db().Prepare(sql).Bind(1, value).Bind(2, where).Run();
}

struct Sent {
    char player;     // 'A', 'B' or 'C'
    int64_t madeMs;  // the server time the entry's key names; a legacy report's arrival
    int64_t seconds;
    int64_t arrivedMs;  // 0: a few seconds after it was made
    bool legacy = false;
    const char* key = nullptr;  // instead of the one the game makes
};

// Day 0 is 2026-12-20. A's first session begins the evening before and runs past midnight.
const Sent kSent[] = {
    {'A', Clock(-1, 23, 58, 0), 30, 0},
    {'A', Clock(0, 0, 1, 0), 30, 0},
    // A and B play at the same time: A's gaps of 5:01 and exactly 5:00, B's of 2:45 and 4:59, then a
    // legacy report 4:31 later, all part of B's one session.
    {'A', Clock(0, 10, 0, 0), 30, 0},
    {'B', Clock(0, 10, 0, 15), 40, 0},
    {'A', Clock(0, 10, 0, 30), 30, 0},
    {'A', Clock(0, 10, 1, 0), 30, 0},
    {'B', Clock(0, 10, 3, 0), 40, 0},
    {'A', Clock(0, 10, 6, 1), 25, 0},
    {'B', Clock(0, 10, 7, 59), 40, 0},
    {'A', Clock(0, 10, 11, 1), 25, 0},
    {'B', Clock(0, 10, 12, 30), 40, 0, true},
    // Over midnight: a session of day 0.
    {'C', Clock(0, 23, 57, 0), 30, 0},
    {'C', Clock(0, 23, 59, 30), 30, 0},
    {'C', Clock(1, 0, 2, 0), 30, 0},
    {'C', Clock(1, 0, 4, 0), 30, 0},
    // Played offline at noon, sent with a later entry at six: two sessions, each at the time it was made.
    {'C', Clock(1, 12, 0, 0), 30, Clock(1, 18, 0, 0)},
    {'C', Clock(1, 12, 0, 30), 30, Clock(1, 18, 0, 0)},
    {'C', Clock(1, 17, 58, 0), 30, Clock(1, 18, 0, 0)},
    // A key that names no time counts when it arrived.
    {'C', 0, 50, Clock(2, 9, 0, 0), false, "C_noon"},
};

class PlaySessionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::MakeTempDir("play-sessions");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
};

TEST_F(PlaySessionsTest, ReportsMakeOneSessionWhileTheyFollowWithinFiveMinutes) {
    for (const std::string& location :
         {(dir_ / "gm.sqlite").string(), testing_support::PgCluster::Shared().NewDatabase()}) {
        SCOPED_TRACE(location);
        GmStore store(location);
        GameConfig config;
        int64_t game = store.CreateDevGame(HashSecret("secret"), config);
        std::map<char, int64_t> ids;
        for (char player : {'A', 'B', 'C'}) {
            DeviceReport device;
            device.deviceId = fmt::format("device-{}", player);
            ids[player] = store.RegisterPlayer(game, device, config.abTest).id;
            SetTime(store, "UPDATE players SET created_at = ? WHERE id = ?", Clock(-2, 0, 0, 0), ids[player]);
        }
        for (size_t i = 0; i < std::size(kSent); ++i) {
            const Sent& sent = kSent[i];
            int64_t arrived = sent.arrivedMs ? sent.arrivedMs : sent.madeMs + 2500;
            if (sent.legacy) {
                store.AddLegacySession(ids[sent.player], {sent.seconds, 0, 0, 0});
                SetTime(store,
                        "UPDATE legacy_sessions SET received_at = ? WHERE id = (SELECT MAX(id) FROM"
                        " legacy_sessions WHERE player_id = ?)",
                        arrived, ids[sent.player]);
                continue;
            }
            std::string key =
                sent.key ? sent.key : fmt::format("{}_{}", ids[sent.player], sent.madeMs / 1000);
            store.AddSessionEntries(game, ids[sent.player], {{key, sent.seconds, "{}"}});
            SetTime(store, "UPDATE session_entries SET received_at = ? WHERE entry_key = ?", arrived,
                    std::string_view(key));
        }

        json days = SessionsView(store.Db(), {game, Clock(2, 12, 0, 0), 4})["days"];
        json dayZero = {{"day", "2026-12-20"},
                        {"sessions", 4},
                        {"players", 3},
                        {"playSeconds", 420},
                        {"averageSeconds", 105}};
        json expected = json::parse(R"([
            {"day": "2026-12-19", "sessions": 1, "players": 1, "playSeconds": 60, "averageSeconds": 60},
            {"day": "2026-12-21", "sessions": 2, "players": 1, "playSeconds": 90, "averageSeconds": 45},
            {"day": "2026-12-22", "sessions": 1, "players": 1, "playSeconds": 50, "averageSeconds": 50}])");
        expected.insert(expected.begin() + 1, dayZero);
        EXPECT_EQ(days, expected) << days.dump(1);
        EXPECT_EQ(SessionsView(store.Db(), {game, Clock(2, 12, 0, 0), 3})["days"][0], dayZero)
            << "a session begun before the range is not counted, nor its play time in the range";
    }
}

TEST(PlaySessionTimes, AnEntryIsDatedByItsKeyUnlessTheKeyCannotBeRight) {
    const int64_t created = Clock(0, 8, 0, 0), received = Clock(0, 9, 0, 0);
    const std::pair<std::string, int64_t> cases[] = {
        {fmt::format("7_{}", Clock(0, 8, 30, 0) / 1000), Clock(0, 8, 30, 0)},
        {fmt::format("7_{}", created / 1000), created},
        {fmt::format("7_{}", Clock(0, 7, 59, 59) / 1000), received},  // before the player existed
        {fmt::format("7_{}", Clock(0, 9, 0, 1) / 1000), received},    // after it arrived
        {"7_abc", received},
        {"7_", received},
        {fmt::format("_{}", Clock(0, 8, 30, 0) / 1000), received},
        {fmt::format("7_-{}", Clock(0, 8, 30, 0) / 1000), received},
        {"no key", received},
    };
    for (const auto& [key, at] : cases) EXPECT_EQ(SessionEntryTimeMs(key, created, received), at) << key;
}

}  // namespace
}  // namespace gmserver::testing
