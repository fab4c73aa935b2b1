// The store on SQLite and on PostgreSQL: the same calls give the same answers and keep the same rows,
// the schema moves forward in versions, and a store moves from one database to the other whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <fmt/format.h>

#include "server/gm_store.h"
#include "server/store/copy_store.h"
#include "server/store/migrations.h"
#include "server/store/pg_connection.h"
#include "support/pg_cluster.h"
#include "support/temp_dir.h"

namespace gmserver {
namespace {

using testing_support::PgCluster;

// Gives each test its own directory for the SQLite file, while PostgreSQL databases come new from
// the shared cluster. The stores are locals of the test bodies, so they are closed before
// TearDown() removes the directory.
class StoreDatabasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::MakeTempDir("gm-store");
        // With an empty path SqliteFile() would name a file in the working directory, so the test
        // must not go on.
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string SqliteFile() const { return (dir_ / "gm.sqlite").string(); }

    std::filesystem::path dir_;
};

DeviceReport Device(const std::string& id) {
    DeviceReport device;
    device.deviceId = id;
    device.lang = "English";
    device.deviceModel = "Desktop PC";
    device.deviceOs = "Debian GNU/Linux 12";
    device.clientVersion = 1.5;
    return device;
}

// A short play through every kind of write, described as text without the times, so two stores can be
// compared as a whole. The answers that de-duplicate are checked on the way.
std::string Play(GmStore& store) {
    // The values are chosen to differ from the defaults a lost column would give. 1.25 is exact in
    // binary, so it prints the same whichever database returns it.
    GameConfig config;
    config.gameSettings = {{"trackProgress", true}};
    config.qualitySetting = 4;
    config.minClientVersion = 1.25;
    config.abTest = AbTest{7, 2, {}};
    int64_t game = store.CreateDevGame(HashSecret("secret"), config);
    std::string out;
    std::map<std::string, int64_t> ids;
    // device-a comes twice: the second time it must get its earlier id and A/B cell back instead
    // of a new player.
    for (const char* device : {"device-a", "device-b", "device-a", "device-c"}) {
        PlayerRecord player = store.RegisterPlayer(game, Device(device), config.abTest);
        out += fmt::format("player {} cell {}/{}\n", player.id, player.abTestId, player.abTestGroup);
        ids[device] = player.id;
    }
    int64_t a = ids["device-a"], b = ids["device-b"], c = ids["device-c"];
    // Each record is step name, count, duration in seconds and status, where 1 is a won level and
    // 0 a lost one.
    std::vector<ProgressRecord> batch{{"GameStart", 1, 3, 1}, {"L001", 2, 90, 1}, {"L002", 1, 40, 0}};
    EXPECT_TRUE(store.AddProgress(a, batch, "batch-1"));
    EXPECT_FALSE(store.AddProgress(a, batch, "batch-1")) << "a resent batch is stored once";
    EXPECT_TRUE(store.AddProgress(b, batch, "batch-1")) << "keys are per player";
    EXPECT_TRUE(store.AddProgress(a, {{"L003", 1, 5, 1}}));
    EXPECT_TRUE(store.AddProgress(a, {{"L003", 1, 5, 1}})) << "a batch without a key is always stored";
    std::vector<SessionEntry> entries{{"1_100", 30, "{}"}, {"1_130", 12, R"({"ad":"x"})"}};
    // The same entries are added twice, and the confirmation must still find 2: one per stored
    // key, and none for "unknown".
    store.AddSessionEntries(game, a, entries);
    store.AddSessionEntries(game, a, entries);
    EXPECT_EQ(store.ConfirmSessionKeys(game, {"1_100", "1_130", "unknown"}), 2);
    PaymentReport payment{false, "receipt-1", "0.99", "EUR", true};
    int64_t paymentId = store.AddPayment(game, b, payment);
    // A receipt already stored gives back the id of its first payment.
    EXPECT_EQ(store.AddPayment(game, b, payment), paymentId);
    store.SetPushToken(b, "token");
    store.SetAdvertiserId(c, "advertiser");
    store.SetAbCell(c, 7, 1);
    store.AddLegacySession(c, {12, 1, 0, 2});
    store.AddPerformance(game, {"PC", "Linux", 6, -1, 58});

    std::optional<GameRecord> found = store.FindGame(game);
    EXPECT_TRUE(found && found->secretHash == HashSecret("secret"));
    if (found) {
        // An absent setting prints as -1, so a value lost in one database shows up as a difference
        // in the text. The last field is true if c belongs to the game and 99, an id that none of
        // the three players has, does not.
        out += fmt::format("game {} {} {} {} {}\n", found->config.gameSettings.dump(),
                           found->config.qualitySetting.value_or(-1), found->config.minClientVersion,
                           found->config.abTest ? found->config.abTest->groups : -1,
                           store.HasPlayer(game, c) && !store.HasPlayer(game, 99));
    }
    for (const ProgressTotal& t : store.ProgressTotals(a))
        out += fmt::format("total {} {} {} {}\n", t.stepName, t.status, t.stepCount, t.stepDuration);
    for (const StoredSessionEntry& e : store.SessionEntries(a))
        out += fmt::format("entry {} {} {} {}\n", e.entry.key, e.entry.duration, e.entry.impressionData,
                           e.confirmed);
    for (const PlayerSummary& s : store.PlayerSummaries()) {
        // The clock differs between two runs, so the times enter the text only as a comparison,
        // which must be true in both.
        out += fmt::format("summary {} {} {} {} {} {} {} {} {} {}/{} {} {}\n", s.playerId, s.deviceId,
                           s.levelsWon, s.levelsLost, s.levelSeconds, s.sessions, s.playSeconds, s.payments,
                           s.lastSeenMs >= s.firstSeenMs, s.abTestId, s.abTestGroup, s.hasAdvertiserId,
                           s.hasPushToken);
    }
    return out;
}

TEST_F(StoreDatabasesTest, BothDatabasesAnswerAndKeepTheSame) {
    // Both stores begin empty. That is needed for the texts to match, since they contain the ids
    // the databases hand out.
    GmStore sqlite(SqliteFile());
    GmStore postgres(PgCluster::Shared().NewDatabase());
    std::string played = Play(sqlite);
    EXPECT_EQ(Play(postgres), played);
    // Spot checks, so that both agreeing on a wrong answer does not pass.
    EXPECT_NE(played.find("player 1 cell 7/1\nplayer 2 cell 7/2\nplayer 1 cell 7/1\n"), std::string::npos)
        << played;
    // Count 2 and 90 seconds come from a single batch; had the resend been stored, this would read
    // 4 and 180. L003 was sent twice without a key, which gives 2 and 10.
    EXPECT_NE(played.find("total L001 1 2 90\n"), std::string::npos) << played;
    EXPECT_NE(played.find("total L003 1 2 10\n"), std::string::npos) << played;
    // Won levels are 2 of L001 and 2 of L003, lost is 1 of L002, and the level time is 90 + 40 + 5
    // + 5 = 140. GameStart enters neither number. Then come 2 sessions of 30 + 12 = 42 seconds and
    // no payment.
    EXPECT_NE(played.find("summary 1 device-a 4 1 140 2 42 0"), std::string::npos) << played;
}

TEST_F(StoreDatabasesTest, AStoreNewerThanTheServerIsRefusedByName) {
    for (const std::string& location : {SqliteFile(), PgCluster::Shared().NewDatabase()}) {
        SCOPED_TRACE(location);
        { GmStore store(location); }
        // The store opened and closed in the block above has created the schema; the bare Database
        // can now change the version without a GmStore checking it.
        Database db(location);
        // 99 must stay above LatestSchemaVersion(), or the store would no longer count as newer.
        db.Prepare("UPDATE meta SET value = ? WHERE key = 'schema_version'").Bind(1, int64_t{99}).Run();
        try {
            GmStore store(location);
            ADD_FAILURE() << "a newer store was opened";
        } catch (const StoreError& error) {
            EXPECT_NE(std::string(error.what()).find("schema version 99, newer than this gm-server knows"),
                      std::string::npos)
                << error.what();
        }
    }
}

TEST_F(StoreDatabasesTest, AStoreFromBeforeTheVersionsIsBroughtUpToDate) {
    {
        // The shape stores had before versions and batch keys: no version, records without totals.
        Database db(SqliteFile());
        // Two records of the same step and status are put in, so that the move to the current
        // schema has something to add up.
        db.Exec(R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE games(id INTEGER PRIMARY KEY AUTOINCREMENT, secret_hash BLOB NOT NULL,
    game_settings TEXT NOT NULL, remote_settings TEXT NOT NULL, quality_setting INTEGER,
    min_client_version REAL NOT NULL DEFAULT 0, ab_test_id INTEGER, ab_test_groups INTEGER,
    created_at INTEGER NOT NULL);
CREATE TABLE players(id INTEGER PRIMARY KEY AUTOINCREMENT, game_id INTEGER NOT NULL REFERENCES games(id),
    device_id TEXT NOT NULL, ab_test_id INTEGER NOT NULL DEFAULT 0, ab_test_group INTEGER NOT NULL DEFAULT 0,
    platform INTEGER, environment INTEGER, user_age INTEGER, lang TEXT, device_model TEXT,
    device_os TEXT, client_version REAL, ref_source TEXT, adjust_id TEXT, advertiser_id TEXT, push_token TEXT,
    created_at INTEGER NOT NULL, last_seen_at INTEGER NOT NULL, UNIQUE(game_id, device_id));
CREATE TABLE progress(id INTEGER PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),
    step_name TEXT NOT NULL, step_count INTEGER NOT NULL, step_duration INTEGER NOT NULL,
    status INTEGER NOT NULL, received_at INTEGER NOT NULL);
INSERT INTO games VALUES(1, x'00', '{}', '{}', NULL, 0, NULL, NULL, 0);
INSERT INTO players(id, game_id, device_id, created_at, last_seen_at) VALUES(1, 1, 'old-device', 0, 0);
INSERT INTO progress VALUES(1, 1, 'L001', 2, 30, 1, 0), (2, 1, 'L001', 1, 20, 1, 0);
)sql");
    }
    // Opening the store is what brings the schema forward; no separate call is needed.
    GmStore store(SqliteFile());
    std::vector<ProgressTotal> totals = store.ProgressTotals(1);
    ASSERT_EQ(totals.size(), 1u);
    // 2 + 1 steps and 30 + 20 seconds, in one row. The totals must be built from the old records,
    // or the list would be empty.
    EXPECT_EQ(std::pair(totals[0].stepCount, totals[0].stepDuration), std::pair(int64_t{3}, int64_t{50}));
    // The pair shows that batch keys work on a store that had no place for them before.
    EXPECT_TRUE(store.AddProgress(1, {{"L002", 1, 9, 1}}, "key"));
    EXPECT_FALSE(store.AddProgress(1, {{"L002", 1, 9, 1}}, "key"));
    Database db(SqliteFile());
    Statement version = db.Prepare("SELECT value FROM meta WHERE key = 'schema_version'");
    ASSERT_TRUE(version.Step());
    EXPECT_EQ(version.ColumnInt(0), LatestSchemaVersion());
}

TEST_F(StoreDatabasesTest, CopyStoreMovesEveryRowAndNewIdsFollowTheCopiedOnes) {
    std::string played;
    {
        // The block closes the source store before the copy opens the same file.
        GmStore sqlite(SqliteFile());
        played = Play(sqlite);
    }
    std::string url = PgCluster::Shared().NewDatabase();
    {
        Database from(SqliteFile());
        Database to(url);
        for (const TableCount& count : CopyStore(from, to)) {
            EXPECT_EQ(count.from, count.to) << count.table;
            // Equal counts alone would also hold for two empty tables, so one table is checked
            // against the 3 devices that Play() registers.
            if (count.table == "players") {
                EXPECT_EQ(count.to, 3);
            }
        }
    }
    GmStore moved(url);
    std::string report;
    for (const PlayerSummary& s : moved.PlayerSummaries())
        report += fmt::format("{} {} {}\n", s.deviceId, s.levelsWon, s.sessions);
    // device-b won L001 twice and has no session, and device-c has only the one legacy session.
    EXPECT_EQ(report, "device-a 4 2\ndevice-b 2 0\ndevice-c 0 1\n");
    int64_t lastCopied = moved.PlayerSummaries().back().playerId;
    // Copied rows bring their own ids, and inserting these does not advance a PostgreSQL sequence.
    // Unless the copy moves it on, the next player would be given an id that is already taken.
    EXPECT_GT(moved.RegisterPlayer(1, Device("device-new"), std::nullopt).id, lastCopied);
    EXPECT_TRUE(moved.FindGame(1).has_value());

    Database again(SqliteFile());
    Database into(url);
    // The target still holds the rows of the first copy, and a second one would mix or collide
    // with them.
    EXPECT_THROW(CopyStore(again, into), StoreError) << "a store that holds rows is never copied into";
}

TEST_F(StoreDatabasesTest, APostgresRestartCostsAtMostTheRequestThatMetIt) {
    std::string url = PgCluster::Shared().NewDatabase();
    GmStore store(url);
    int64_t game = store.CreateDevGame(HashSecret("secret"), GameConfig{});
    PlayerRecord player = store.RegisterPlayer(game, Device("device-a"), std::nullopt);
    // The restart cuts the connection that the store still holds open and will try to use next.
    PgCluster::Shared().Restart();
    // A read opens the connection again on its own; so does the next transaction after a failed one.
    EXPECT_TRUE(store.FindGame(game).has_value());
    PgCluster::Shared().Restart();
    bool stored = false;
    // The first attempt may meet the dead connection and throw; the second has to succeed on a new
    // one. AddProgress() returns true only for a new batch, so if the failed attempt had stored it
    // after all, the retry under the same key would return false and the test would fail.
    for (int attempt = 0; attempt < 2 && !stored; ++attempt) {
        try {
            stored = store.AddProgress(player.id, {{"L001", 1, 5, 1}}, "after-restart");
        } catch (const StoreError&) {
        }
    }
    EXPECT_TRUE(stored);
    EXPECT_EQ(store.ProgressTotals(player.id).size(), 1u);
}

TEST(PostgresPlaceholders, AreNumberedAsTheStoreWroteThem) {
    // A bare ? takes the next number, starting from 1, while ?1 keeps its own, so using it twice
    // still means one parameter. A ? inside quotes is text: it stays and uses up no number. ?12
    // must be read as twelve, not as 1 followed by a 2.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT ? , ?", "SELECT $1 , $2"},
        {"VALUES(?1, ?2, ?1)", "VALUES($1, $2, $1)"},
        {"WHERE a = '?' AND b = ?", "WHERE a = '?' AND b = $1"},
        {"x = ?12", "x = $12"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(ToPostgresPlaceholders(sql), expected) << sql;
}

}  // namespace
}  // namespace gmserver
