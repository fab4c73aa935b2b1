#include "server/store/migrations.h"

#include <array>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace gmserver {

namespace {

// The schema before it had versions; every statement may run again on a store that has it.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE IF NOT EXISTS games(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    secret_hash BLOB NOT NULL,
    game_settings TEXT NOT NULL,
    remote_settings TEXT NOT NULL,
    quality_setting INTEGER,
    min_client_version REAL NOT NULL DEFAULT 0,
    ab_test_id INTEGER,
    ab_test_groups INTEGER,
    created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS players(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    game_id INTEGER NOT NULL REFERENCES games(id),
    device_id TEXT NOT NULL,
    ab_test_id INTEGER NOT NULL DEFAULT 0,
    ab_test_group INTEGER NOT NULL DEFAULT 0,
    platform INTEGER, environment INTEGER, user_age INTEGER, lang TEXT, device_model TEXT,
    device_os TEXT, client_version REAL, ref_source TEXT, adjust_id TEXT,
    advertiser_id TEXT, push_token TEXT,
    created_at INTEGER NOT NULL,
    last_seen_at INTEGER NOT NULL,
    UNIQUE(game_id, device_id));
CREATE TABLE IF NOT EXISTS progress(
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    step_name TEXT NOT NULL, step_count INTEGER NOT NULL, step_duration INTEGER NOT NULL,
    status INTEGER NOT NULL, received_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS progress_totals(
    player_id INTEGER NOT NULL REFERENCES players(id),
    step_name TEXT NOT NULL, status INTEGER NOT NULL,
    step_count INTEGER NOT NULL, step_duration INTEGER NOT NULL, updated_at INTEGER NOT NULL,
    PRIMARY KEY(player_id, step_name, status));
CREATE TABLE IF NOT EXISTS performance(
    id INTEGER PRIMARY KEY,
    game_id INTEGER NOT NULL REFERENCES games(id),
    device_model TEXT NOT NULL, device_os TEXT NOT NULL, quality_setting INTEGER NOT NULL,
    initial_fps INTEGER NOT NULL, final_fps INTEGER NOT NULL, received_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS payments(
    id INTEGER PRIMARY KEY,
    game_id INTEGER NOT NULL REFERENCES games(id),
    player_id INTEGER NOT NULL REFERENCES players(id),
    is_subscription INTEGER NOT NULL, receipt TEXT NOT NULL, price TEXT, currency TEXT,
    user_initiated INTEGER NOT NULL, received_at INTEGER NOT NULL,
    UNIQUE(game_id, receipt));
CREATE TABLE IF NOT EXISTS ab_updates(
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    ab_test_id INTEGER NOT NULL, ab_test_group INTEGER NOT NULL, received_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS legacy_sessions(
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    duration INTEGER NOT NULL, rewarded_watched INTEGER NOT NULL, interstitial_watched INTEGER NOT NULL,
    banner_watched INTEGER NOT NULL, received_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS session_entries(
    game_id INTEGER NOT NULL REFERENCES games(id),
    entry_key TEXT NOT NULL,
    player_id INTEGER NOT NULL REFERENCES players(id),
    duration INTEGER NOT NULL, impression_data TEXT NOT NULL,
    received_at INTEGER NOT NULL, confirmed_at INTEGER,
    PRIMARY KEY(game_id, entry_key));
)sql";

// A progress batch is stored once per request key, so a batch sent again after a lost answer adds
// nothing. Old clients send no key: NULL keys never collide, so each of their batches is stored.
constexpr const char* kVersion2 = R"sql(
CREATE TABLE progress_batches(
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    request_key TEXT,
    received_at INTEGER NOT NULL);
CREATE UNIQUE INDEX progress_batches_request_key ON progress_batches(player_id, request_key);
ALTER TABLE progress ADD COLUMN batch_id INTEGER REFERENCES progress_batches(id);
)sql";

// The dashboard: its accounts (only a slow salted hash of each password), its sessions (only a hash of
// each token), the failed sign-ins that its rate limit counts, the audit of every change it made, the A/B
// cells' shares, and the game.json fields last applied, so that a start applies only what the file changed.
constexpr const char* kVersion3 = R"sql(
CREATE TABLE admin_accounts(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL);
CREATE TABLE admin_sessions(
    token_hash BLOB PRIMARY KEY,
    admin_id INTEGER NOT NULL REFERENCES admin_accounts(id),
    csrf_token TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    last_used_at INTEGER NOT NULL);
CREATE TABLE admin_login_failures(
    id INTEGER PRIMARY KEY,
    address TEXT NOT NULL,
    failed_at INTEGER NOT NULL);
CREATE INDEX admin_login_failures_address ON admin_login_failures(address, failed_at);
CREATE TABLE audit_log(
    id INTEGER PRIMARY KEY,
    game_id INTEGER NOT NULL REFERENCES games(id),
    admin_name TEXT NOT NULL,
    changed_at INTEGER NOT NULL,
    what TEXT NOT NULL,
    old_value TEXT NOT NULL,
    new_value TEXT NOT NULL);
ALTER TABLE games ADD COLUMN ab_test_shares TEXT;
ALTER TABLE games ADD COLUMN config_file TEXT;
)sql";

constexpr std::array kVersions{kVersion1, kVersion2, kVersion3};

// The schema is written once, in SQLite's words; PostgreSQL takes the same tables with its own types.
// Every integer is 64 bits there too (times are milliseconds), and ids come from an identity column.
std::string ForPostgres(std::string_view sql) {
    constexpr std::pair<std::string_view, std::string_view> kWords[] = {
        {"INTEGER PRIMARY KEY AUTOINCREMENT", "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"},
        {"id INTEGER PRIMARY KEY", "id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"},
        {"INTEGER", "BIGINT"},
        {"BLOB", "BYTEA"},
        {"REAL", "DOUBLE PRECISION"},
    };
    std::string out(sql);
    for (const auto& [from, to] : kWords) {
        for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
            out.replace(at, from.size(), to);
    }
    return out;
}

constexpr std::array<std::string_view, 15> kTables{"meta",
                                                   "games",
                                                   "players",
                                                   "progress_batches",
                                                   "progress",
                                                   "progress_totals",
                                                   "performance",
                                                   "payments",
                                                   "ab_updates",
                                                   "legacy_sessions",
                                                   "session_entries",
                                                   "admin_accounts",
                                                   "admin_sessions",
                                                   "admin_login_failures",
                                                   "audit_log"};

// Any fixed number: the servers of one database agree on it, and nothing else of ours takes it.
constexpr int64_t kMigrationLock = 0x676d2d7374;

void FillProgressTotals(Database& db) {
    // Stores made before the totals existed: add up the records they already hold, once.
    if (db.Prepare("SELECT 1 FROM meta WHERE key = 'progress_totals_filled'").Step()) return;
    db.Exec(
        "INSERT OR IGNORE INTO progress_totals(player_id, step_name, status, step_count, step_duration,"
        " updated_at) SELECT player_id, step_name, status, SUM(step_count), SUM(step_duration),"
        " MAX(received_at) FROM progress GROUP BY player_id, step_name, status");
    db.Exec("INSERT INTO meta(key, value) VALUES('progress_totals_filled', 1)");
}

}  // namespace

int LatestSchemaVersion() {
    return static_cast<int>(kVersions.size());
}

std::span<const std::string_view> StoreTables() {
    return kTables;
}

void Migrate(Database& db) {
    bool postgres = db.Kind() == Dialect::kPostgres;
    Transaction transaction(db);
    if (postgres) db.Prepare("SELECT pg_advisory_xact_lock(?)").Bind(1, kMigrationLock).Run();
    const char* meta = "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL)";
    db.Exec(postgres ? ForPostgres(meta).c_str() : meta);
    Statement select = db.Prepare("SELECT value FROM meta WHERE key = 'schema_version'");
    int64_t version = select.Step() ? select.ColumnInt(0) : 0;
    if (version > LatestSchemaVersion()) {
        throw StoreError(fmt::format(
            "the store has schema version {}, newer than this gm-server knows ({}); run a newer gm-server",
            version, LatestSchemaVersion()));
    }
    for (int64_t v = version; v < LatestSchemaVersion(); ++v) {
        const char* step = kVersions[static_cast<size_t>(v)];
        db.Exec(postgres ? ForPostgres(step).c_str() : step);
        if (v == 0 && !postgres) FillProgressTotals(db);
    }
    if (version < LatestSchemaVersion()) {
        db.Prepare(
              "INSERT INTO meta(key, value) VALUES('schema_version', ?)"
              " ON CONFLICT(key) DO UPDATE SET value = excluded.value")
            .Bind(1, int64_t{LatestSchemaVersion()})
            .Run();
    }
    transaction.Commit();
}

}  // namespace gmserver
