/*
 * Keeps games, players and what players report in one SQL database, reached through the shared
 * `db_`. Each query method locks `db_` first, and those that run several statements also open a
 * Transaction and commit as their last step, so related rows appear together. Repeats are settled
 * inside the SQL by conflict clauses on keys such as device, request key, receipt and entry key,
 * not by a lookup beforehand. Progress goes both to raw rows and to running totals, and the read
 * methods at the end use those totals. Parameter and column numbers must follow the order in the
 * SQL text, because nothing else ties the two together.
 */
#include "server/gm_store.h"

#include <fmt/format.h>

#include <chrono>
#include <cstring>

#include "engine/core/json_depth.h"
#include "server/store/audit_log.h"
#include "server/store/migrations.h"

namespace gmserver {

namespace {

// Wall-clock milliseconds since the epoch, comparable across restarts. The clock can be set back,
// so a later call may return a smaller number; Touch guards against that.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Stores the raw bytes of the hash, whose length FindGame compares with SecretHash when reading it
// back. Returns the statement so that further binds can be chained.
Statement& BindHash(Statement& statement, int index, const SecretHash& hash) {
    return statement.BindBlob(index, hash.data(), static_cast<int>(hash.size()));
}

// Fills seven consecutive parameters starting at `first`, so the SQL must list the configuration
// columns together and in this order. CreateDevGame passes 2 and gets 2 to 8, leaving 1 for the
// hash and 9 for the time; SetConfig passes 1 and gets 1 to 7, leaving 8 for the file text and 9
// for the id.
void BindConfig(Statement& statement, int first, const GameConfig& config) {
    // `dump` throws on a string that is not valid UTF-8, which stops the write before the
    // statement has run.
    statement.Bind(first, config.gameSettings.dump())
        .Bind(first + 1, std::string_view(config.remoteSettings))
        .Bind(first + 2, config.qualitySetting)
        .Bind(first + 3, config.minClientVersion)
        .Bind(first + 4, config.abTest ? std::optional(config.abTest->id) : std::nullopt)
        .Bind(first + 5, config.abTest ? std::optional(config.abTest->groups) : std::nullopt);
    // Empty shares are stored as NULL, and FindGame turns NULL back into empty shares, so the two
    // forms match. Shares of 50, 30 and 20 are stored as the text [50,30,20].
    if (config.abTest && !config.abTest->shares.empty()) {
        statement.Bind(first + 6, nlohmann::json(config.abTest->shares).dump());
    } else {
        statement.BindNull(first + 6);
    }
}

}  // namespace

// Migrating here means the tables are in place before any method can prepare a statement against
// them. If it throws, no GmStore object comes to exist.
GmStore::GmStore(const std::string& database) : db_(database) {
    Migrate(db_);
}

// Reads the pointer that CreateDevGame writes; empty until a game has been recorded there.
std::optional<int64_t> GmStore::DevGameId() {
    std::lock_guard lock(db_);
    Statement select = db_.Prepare("SELECT value FROM meta WHERE key = 'dev_game_id'");
    if (!select.Step()) return std::nullopt;
    return select.ColumnInt(0);
}

// The game and the pointer to it are committed together, so the pointer is never stored without
// its game. A second call adds another game and moves the pointer, while the earlier game keeps
// its row.
int64_t GmStore::CreateDevGame(const SecretHash& secretHash, const GameConfig& config) {
    std::lock_guard lock(db_);
    Transaction transaction(db_);
    Statement insert = db_.Prepare(
        "INSERT INTO games(secret_hash, game_settings, remote_settings, quality_setting, min_client_version,"
        " ab_test_id, ab_test_groups, ab_test_shares, created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "RETURNING id");
    BindHash(insert, 1, secretHash);
    BindConfig(insert, 2, config);
    insert.Bind(9, NowMs());
    if (!insert.Step()) throw StoreError("creating a game returned no id");
    // The id is copied out while its row is current, before the statement is run on.
    int64_t id = insert.ColumnInt(0);
    insert.Run();
    // There is one row per key, so an existing pointer is overwritten with the new id instead of
    // failing on the duplicate key.
    db_.Prepare(
           "INSERT INTO meta(key, value) VALUES('dev_game_id', ?)"
           " ON CONFLICT(key) DO UPDATE SET value = excluded.value")
        .Bind(1, id)
        .Run();
    transaction.Commit();
    return id;
}

// An unknown id gives an empty result, while a row whose contents fail a check throws StoreError,
// so a caller can tell a missing game from a damaged one.
std::optional<GameRecord> GmStore::FindGame(int64_t gameId) {
    std::lock_guard lock(db_);
    Statement select = db_.Prepare(
        "SELECT secret_hash, game_settings, remote_settings, quality_setting, min_client_version, ab_test_id,"
        " ab_test_groups, ab_test_shares FROM games WHERE id = ?");
    select.Bind(1, gameId);
    if (!select.Step()) return std::nullopt;
    GameRecord game;
    game.id = gameId;
    std::string hash = select.ColumnBlob(0);
    // The copy below fills a fixed-size array: a longer blob would write past its end, and a
    // shorter one would leave part of the hash zero.
    if (hash.size() != game.secretHash.size()) throw StoreError("a game's secret hash is damaged");
    std::memcpy(game.secretHash.data(), hash.data(), hash.size());
    // What the store holds was written by this server, or by whoever edits the file: checked as input.
    auto damaged = [&](std::string_view what) {
        // The text passed in continues the sentence: for game 7, "has game_settings that are not
        // JSON" becomes the database name followed by ": game 7 has game_settings that are not
        // JSON".
        return StoreError(fmt::format("{}: game {} {}", db_.Name(), gameId, what));
    };
    std::string settings = select.ColumnText(1);
    // Depth is measured on the raw text before a JSON tree is built, so a document that is too
    // deep is refused before recursive code such as `dump` can walk it.
    if (engine::JsonNestingDepth(settings) > engine::kMaxJsonDepth)
        throw damaged(fmt::format("has game_settings nested deeper than {} levels", engine::kMaxJsonDepth));
    // With exceptions turned off, bad text gives a discarded value, which the next line turns into
    // a StoreError naming the game.
    game.config.gameSettings = nlohmann::json::parse(settings, nullptr, false);
    if (game.config.gameSettings.is_discarded()) throw damaged("has game_settings that are not JSON");
    game.config.remoteSettings = select.ColumnText(2);
    // NULL leaves the field as GameConfig initialises it instead of reading as a number.
    if (!select.ColumnIsNull(3)) game.config.qualitySetting = select.ColumnInt(3);
    game.config.minClientVersion = select.ColumnDouble(4);
    // The test id alone decides whether the game has a test; when it is NULL the group count and
    // shares are not looked at.
    if (!select.ColumnIsNull(5)) {
        // A cell is picked by dividing by the group count.
        if (select.ColumnIsNull(6) || select.ColumnInt(6) < 1 || select.ColumnInt(6) > kMaxAbTestGroups)
            throw damaged(
                fmt::format("has an A/B test whose ab_test_groups is not from 1 to {}", kMaxAbTestGroups));
        game.config.abTest = AbTest{select.ColumnInt(5), select.ColumnInt(6), {}};
        if (!select.ColumnIsNull(7)) {
            nlohmann::json shares = nlohmann::json::parse(select.ColumnText(7), nullptr, false);
            // Checked before the conversion below, which would throw the JSON library's own
            // exception, not a StoreError, on a value that is not an array of numbers.
            if (AbSharesProblem(shares, game.config.abTest->groups))
                throw damaged("has ab_test_shares that do not fit its A/B test's cells");
            game.config.abTest->shares = shares.get<std::vector<int64_t>>();
        }
    }
    return game;
}

// An id that matches no game updates nothing and raises no error here.
void GmStore::SetSecretHash(int64_t gameId, const SecretHash& secretHash) {
    std::lock_guard lock(db_);
    Statement update = db_.Prepare("UPDATE games SET secret_hash = ? WHERE id = ?");
    BindHash(update, 1, secretHash).Bind(2, gameId).Run();
}

// The configuration, the file text and the audit entries commit together, so a later start never
// compares its file with a text whose configuration was not stored.
void GmStore::SetConfig(int64_t gameId, const GameConfig& config,
                        const std::optional<std::string>& configFile, const std::vector<AuditChange>& audit) {
    std::lock_guard lock(db_);
    Transaction transaction(db_);
    Statement update = db_.Prepare(
        "UPDATE games SET game_settings = ?, remote_settings = ?, quality_setting = ?, min_client_version = "
        "?,"
        " ab_test_id = ?, ab_test_groups = ?, ab_test_shares = ?, config_file = COALESCE(?, config_file)"
        " WHERE id = ?");
    BindConfig(update, 1, config);
    // NULL makes COALESCE in the statement keep the stored `config_file`, so a change that did not
    // come from the file leaves the last applied text alone.
    configFile ? update.Bind(8, std::string_view(*configFile)) : update.BindNull(8);
    update.Bind(9, gameId).Run();
    // One time is taken for the whole list, so entries from the same change carry the same
    // timestamp.
    int64_t now = NowMs();
    for (const AuditChange& change : audit) WriteAudit(db_, gameId, "game.json", change, now);
    transaction.Commit();
}

// The result is empty both for an unknown game and for a game that has no file recorded.
std::optional<std::string> GmStore::AppliedConfigFile(int64_t gameId) {
    std::lock_guard lock(db_);
    Statement select = db_.Prepare("SELECT config_file FROM games WHERE id = ?");
    select.Bind(1, gameId);
    if (!select.Step() || select.ColumnIsNull(0)) return std::nullopt;
    return select.ColumnText(0);
}

// A single upsert serves first and later handshakes, so two at once for one device cannot create
// two players. The update list leaves out `created_at`, the push token and the cell, so those
// survive a new handshake. The cell is chosen afterwards because it depends on the player's id.
PlayerRecord GmStore::RegisterPlayer(int64_t gameId, const DeviceReport& device,
                                     const std::optional<AbTest>& abTest) {
    std::lock_guard lock(db_);
    Transaction transaction(db_);
    int64_t now = NowMs();
    // Parameter 13 fills both times, so a new player's first and last seen are equal. A report
    // without an advertiser id keeps the stored one through COALESCE, while the other reported
    // columns are overwritten.
    Statement upsert = db_.Prepare(
        "INSERT INTO players(game_id, device_id, platform, environment, user_age, lang, device_model,"
        " device_os, client_version, ref_source, adjust_id, advertiser_id, created_at, last_seen_at)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?13)"
        " ON CONFLICT(game_id, device_id) DO UPDATE SET platform = excluded.platform,"
        " environment = excluded.environment, user_age = excluded.user_age, lang = excluded.lang,"
        " device_model = excluded.device_model, device_os = excluded.device_os,"
        " client_version = excluded.client_version, ref_source = excluded.ref_source,"
        " adjust_id = excluded.adjust_id,"
        " advertiser_id = COALESCE(excluded.advertiser_id, players.advertiser_id),"
        " last_seen_at = excluded.last_seen_at"
        " RETURNING id, ab_test_id, ab_test_group");
    upsert.Bind(1, gameId)
        .Bind(2, std::string_view(device.deviceId))
        .Bind(3, device.platform)
        .Bind(4, device.environment)
        .Bind(5, device.userAge)
        .Bind(6, std::string_view(device.lang))
        .Bind(7, std::string_view(device.deviceModel))
        .Bind(8, std::string_view(device.deviceOs))
        .Bind(9, device.clientVersion)
        .Bind(10, std::string_view(device.refSource))
        .Bind(11, std::string_view(device.adjustId))
        .Bind(13, now);
    if (device.advertiserId) {
        upsert.Bind(12, std::string_view(*device.advertiserId));
    } else {
        upsert.BindNull(12);
    }
    if (!upsert.Step()) throw StoreError("registering a player returned no row");
    // The values follow the field order of PlayerRecord and the RETURNING list: id, test, group.
    // For a returning device they are the cell it already holds.
    PlayerRecord player{upsert.ColumnInt(0), upsert.ColumnInt(1), upsert.ColumnInt(2)};
    upsert.Run();
    // A player already in this test keeps the cell, even if the shares have changed since. With
    // test 3 stored, a game running test 3 skips this block, while one running test 4 assigns a
    // new cell. Without a running test the old cell stays stored and is returned.
    if (abTest && player.abTestId != abTest->id) {
        // Consecutive players go through the cells by their shares, which keeps the cells' sizes in line.
        player.abTestId = abTest->id;
        player.abTestGroup = AbCellOf(player.id, *abTest);
        db_.Prepare("UPDATE players SET ab_test_id = ?, ab_test_group = ? WHERE id = ?")
            .Bind(1, player.abTestId)
            .Bind(2, player.abTestGroup)
            .Bind(3, player.id)
            .Run();
    }
    transaction.Commit();
    return player;
}

// Both ids must match, so a player of another game gives false.
bool GmStore::HasPlayer(int64_t gameId, int64_t playerId) {
    std::lock_guard lock(db_);
    return db_.Prepare("SELECT 1 FROM players WHERE id = ? AND game_id = ?")
        .Bind(1, playerId)
        .Bind(2, gameId)
        .Step();
}

// The batch row goes in first and acts as the gate: only when it is new are the records and totals
// written. All of it shares one transaction, so a key is never stored without its records, and a
// resend after a failed call is not mistaken for a repeat.
bool GmStore::AddProgress(int64_t playerId, const std::vector<ProgressRecord>& records,
                          const std::optional<std::string>& requestKey) {
    std::lock_guard lock(db_);
    Transaction transaction(db_);
    int64_t now = NowMs();
    Statement batch = db_.Prepare(
        "INSERT INTO progress_batches(player_id, request_key, received_at) VALUES(?, ?, ?)"
        " ON CONFLICT(player_id, request_key) DO NOTHING RETURNING id");
    batch.Bind(1, playerId).Bind(3, now);
    // A missing key is bound as NULL, and SQL unique keys treat NULLs as different from each
    // other, so batches without a key never conflict.
    requestKey ? batch.Bind(2, std::string_view(*requestKey)) : batch.BindNull(2);
    // No returned row means the key was already stored for this player. The contact still counts,
    // so the last-seen time is updated and committed before leaving.
    if (!batch.Step()) {
        Touch(playerId, now);
        transaction.Commit();
        return false;
    }
    int64_t batchId = batch.ColumnInt(0);
    batch.Run();
    Statement insert = db_.Prepare(
        "INSERT INTO progress(player_id, step_name, step_count, step_duration, status, received_at, batch_id)"
        " VALUES(?, ?, ?, ?, ?, ?, ?)");
    // The client sends records already merged per step and result; the totals keep adding them up.
    Statement total = db_.Prepare(
        "INSERT INTO progress_totals(player_id, step_name, status, step_count, step_duration, updated_at)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(player_id, step_name, status) DO UPDATE SET"
        " step_count = progress_totals.step_count + excluded.step_count,"
        " step_duration = progress_totals.step_duration + excluded.step_duration,"
        " updated_at = excluded.updated_at");
    // Each record is written twice, as a raw row tied to its batch and as an addition to the
    // running total. A total of 3 steps and 40 duration that meets a record of 2 and 25 becomes 5
    // and 65; two records for the same step and status in one batch both add up.
    for (const ProgressRecord& record : records) {
        insert.Bind(1, playerId)
            .Bind(2, std::string_view(record.stepName))
            .Bind(3, record.stepCount)
            .Bind(4, record.stepDuration)
            .Bind(5, record.status)
            .Bind(6, now)
            .Bind(7, batchId)
            .Run();
        // The statement is prepared once and reused; SQLite refuses new binds on a statement that
        // has run and was not reset.
        insert.Reset();
        total.Bind(1, playerId)
            .Bind(2, std::string_view(record.stepName))
            .Bind(3, record.status)
            .Bind(4, record.stepCount)
            .Bind(5, record.stepDuration)
            .Bind(6, now)
            .Run();
        total.Reset();
    }
    Touch(playerId, now);
    transaction.Commit();
    return true;
}

// Moves the last-seen time only forward: with 2000 stored, a call with 1500 matches no row. This
// keeps a clock that was set back, or a slower clock on another server, from making the player
// look older. It takes no lock itself.
void GmStore::Touch(int64_t playerId, int64_t nowMs) {
    db_.Prepare("UPDATE players SET last_seen_at = ?1 WHERE id = ?2 AND last_seen_at < ?1")
        .Bind(1, nowMs)
        .Bind(2, playerId)
        .Run();
}

// Rows belong to a game and not to a player, and have no key against repeats, so each call adds
// one.
void GmStore::AddPerformance(int64_t gameId, const PerformanceReport& report) {
    std::lock_guard lock(db_);
    db_.Prepare(
           "INSERT INTO performance(game_id, device_model, device_os, quality_setting, initial_fps, "
           "final_fps,"
           " received_at) VALUES(?, ?, ?, ?, ?, ?, ?)")
        .Bind(1, gameId)
        .Bind(2, std::string_view(report.deviceModel))
        .Bind(3, std::string_view(report.deviceOs))
        .Bind(4, report.qualitySetting)
        .Bind(5, report.initialFps)
        .Bind(6, report.finalFps)
        .Bind(7, NowMs())
        .Run();
}

// The insert does nothing when the receipt is already stored for the game, and the select by
// receipt then finds the row in both cases. The first report wins: a repeat with another price or
// player changes nothing and returns the first id.
int64_t GmStore::AddPayment(int64_t gameId, int64_t playerId, const PaymentReport& payment) {
    std::lock_guard lock(db_);
    Transaction transaction(db_);
    Statement insert = db_.Prepare(
        "INSERT INTO payments(game_id, player_id, is_subscription, receipt, price, currency, user_initiated,"
        " received_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(game_id, receipt) DO NOTHING");
    insert.Bind(1, gameId)
        .Bind(2, playerId)
        .Bind(3, int64_t{payment.isSubscription})
        .Bind(4, std::string_view(payment.receipt))
        .Bind(7, int64_t{payment.userInitiated})
        .Bind(8, NowMs());
    // An absent price or currency is stored as NULL, which keeps "not sent" apart from any text
    // the client did send.
    payment.price ? insert.Bind(5, std::string_view(*payment.price)) : insert.BindNull(5);
    payment.currency ? insert.Bind(6, std::string_view(*payment.currency)) : insert.BindNull(6);
    insert.Run();
    Statement select = db_.Prepare("SELECT id FROM payments WHERE game_id = ? AND receipt = ?");
    select.Bind(1, gameId).Bind(2, std::string_view(payment.receipt));
    if (!select.Step()) throw StoreError("a stored payment is missing");
    int64_t id = select.ColumnInt(0);
    transaction.Commit();
    return id;
}

// Replaces any earlier token; an unknown player id changes no row.
void GmStore::SetPushToken(int64_t playerId, const std::string& pushToken) {
    std::lock_guard lock(db_);
    db_.Prepare("UPDATE players SET push_token = ? WHERE id = ?")
        .Bind(1, std::string_view(pushToken))
        .Bind(2, playerId)
        .Run();
}

// Writes the same column as the handshake, so the latest value given through either stays. A
// handshake without an id does not erase what is set here.
void GmStore::SetAdvertiserId(int64_t playerId, const std::string& advertiserId) {
    std::lock_guard lock(db_);
    db_.Prepare("UPDATE players SET advertiser_id = ? WHERE id = ?")
        .Bind(1, std::string_view(advertiserId))
        .Bind(2, playerId)
        .Run();
}

// The player's row holds the current cell and `ab_updates` gains a row per call as history; one
// transaction keeps the two in step. At the next handshake RegisterPlayer leaves this cell alone
// if its test is the one the game runs.
void GmStore::SetAbCell(int64_t playerId, int64_t abTestId, int64_t abTestGroup) {
    std::lock_guard lock(db_);
    Transaction transaction(db_);
    db_.Prepare("UPDATE players SET ab_test_id = ?, ab_test_group = ? WHERE id = ?")
        .Bind(1, abTestId)
        .Bind(2, abTestGroup)
        .Bind(3, playerId)
        .Run();
    db_.Prepare(
           "INSERT INTO ab_updates(player_id, ab_test_id, ab_test_group, received_at) VALUES(?, ?, ?, ?)")
        .Bind(1, playerId)
        .Bind(2, abTestId)
        .Bind(3, abTestGroup)
        .Bind(4, NowMs())
        .Run();
    transaction.Commit();
}

// These reports carry no key, so each call counts as one more session, unlike the entries of
// AddSessionEntries.
void GmStore::AddLegacySession(int64_t playerId, const SessionCounters& counters) {
    std::lock_guard lock(db_);
    Transaction transaction(db_);
    int64_t now = NowMs();
    db_.Prepare(
           "INSERT INTO legacy_sessions(player_id, duration, rewarded_watched, interstitial_watched,"
           " banner_watched, received_at) VALUES(?, ?, ?, ?, ?, ?)")
        .Bind(1, playerId)
        .Bind(2, counters.duration)
        .Bind(3, counters.rewardedWatched)
        .Bind(4, counters.interstitialWatched)
        .Bind(5, counters.bannerWatched)
        .Bind(6, now)
        .Run();
    Touch(playerId, now);
    transaction.Commit();
}

// Keys are unique within a game, not per player. For a key already stored, the first entry stands
// with its duration and player, and the rest of the list still goes in.
void GmStore::AddSessionEntries(int64_t gameId, int64_t playerId, const std::vector<SessionEntry>& entries) {
    std::lock_guard lock(db_);
    Transaction transaction(db_);
    Statement insert = db_.Prepare(
        "INSERT INTO session_entries(game_id, entry_key, player_id, duration, impression_data, received_at)"
        " VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(game_id, entry_key) DO NOTHING");
    int64_t now = NowMs();
    for (const SessionEntry& entry : entries) {
        insert.Bind(1, gameId)
            .Bind(2, std::string_view(entry.key))
            .Bind(3, playerId)
            .Bind(4, entry.duration)
            .Bind(5, std::string_view(entry.impressionData))
            .Bind(6, now)
            .Run();
        insert.Reset();
    }
    // Runs even when the list was empty or held only repeats, since the player did make contact.
    Touch(playerId, now);
    transaction.Commit();
}

// COALESCE keeps the first confirmation time when a key is confirmed again. Such a row is still
// matched by the update, so it counts as known.
int64_t GmStore::ConfirmSessionKeys(int64_t gameId, const std::vector<std::string>& keys) {
    std::lock_guard lock(db_);
    Transaction transaction(db_);
    Statement update = db_.Prepare(
        "UPDATE session_entries SET confirmed_at = COALESCE(confirmed_at, ?) WHERE game_id = ? AND entry_key "
        "= ?");
    int64_t known = 0;
    int64_t now = NowMs();
    for (const std::string& key : keys) {
        update.Bind(1, now).Bind(2, gameId).Bind(3, std::string_view(key)).Run();
        // Read straight after the update, before another statement can change the count. Each key
        // adds 0 or 1, and a repeated key counts each time: a, b, a with only a stored gives 1 + 0
        // + 1 = 2.
        known += db_.Changes();
        update.Reset();
    }
    transaction.Commit();
    return known;
}

// Reads the totals AddProgress maintains and does not sum the raw rows. A player without progress
// gets an empty list.
std::vector<ProgressTotal> GmStore::ProgressTotals(int64_t playerId) {
    std::lock_guard lock(db_);
    Statement select = db_.Prepare(
        "SELECT step_name, status, step_count, step_duration FROM progress_totals WHERE player_id = ?"
        " ORDER BY step_name, status");
    select.Bind(1, playerId);
    std::vector<ProgressTotal> out;
    while (select.Step())
        out.push_back({select.ColumnText(0), select.ColumnInt(1), select.ColumnInt(2), select.ColumnInt(3)});
    return out;
}

// Entries stored by one call share a received time, so the key as second sort column gives them a
// fixed order.
std::vector<StoredSessionEntry> GmStore::SessionEntries(int64_t playerId) {
    std::lock_guard lock(db_);
    Statement select = db_.Prepare(
        "SELECT entry_key, duration, impression_data, confirmed_at IS NOT NULL FROM session_entries"
        " WHERE player_id = ? ORDER BY received_at, entry_key");
    select.Bind(1, playerId);
    std::vector<StoredSessionEntry> out;
    while (select.Step())
        out.push_back(
            {{select.ColumnText(0), select.ColumnInt(1), select.ColumnText(2)}, select.ColumnInt(3) != 0});
    return out;
}

// Each figure is its own subquery per player, so a player with many payments and many sessions
// does not have rows multiplied as a join would, and a player with no reports still appears, with
// zeros. A step counts as a level when a digit follows the L: "L12" does, "Lobby" does not.
std::vector<PlayerSummary> GmStore::PlayerSummaries() {
    std::lock_guard lock(db_);
    // Level steps are named "L" and the level; the other steps (the game start) are not levels.
    Statement select = db_.Prepare(R"sql(
WITH levels AS (SELECT player_id, status, step_count, step_duration FROM progress_totals
  WHERE substr(step_name, 1, 1) = 'L' AND substr(step_name, 2, 1) IN ('0','1','2','3','4','5','6','7','8','9'))
SELECT p.id, p.game_id, p.device_id, p.created_at, p.last_seen_at,
  (SELECT COALESCE(SUM(step_count), 0) FROM levels t
     WHERE t.player_id = p.id AND t.status = 1),
  (SELECT COALESCE(SUM(step_count), 0) FROM levels t
     WHERE t.player_id = p.id AND t.status = 0),
  (SELECT COALESCE(SUM(step_duration), 0) FROM levels t
     WHERE t.player_id = p.id),
  (SELECT COUNT(*) FROM session_entries s WHERE s.player_id = p.id)
    + (SELECT COUNT(*) FROM legacy_sessions l WHERE l.player_id = p.id),
  (SELECT COALESCE(SUM(duration), 0) FROM session_entries s WHERE s.player_id = p.id)
    + (SELECT COALESCE(SUM(duration), 0) FROM legacy_sessions l WHERE l.player_id = p.id),
  (SELECT COUNT(*) FROM payments y WHERE y.player_id = p.id),
  p.ab_test_id, p.ab_test_group, p.advertiser_id IS NOT NULL, p.push_token IS NOT NULL
FROM players p ORDER BY p.game_id, p.id)sql");
    std::vector<PlayerSummary> out;
    while (select.Step()) {
        PlayerSummary s;
        s.playerId = select.ColumnInt(0);
        s.gameId = select.ColumnInt(1);
        s.deviceId = select.ColumnText(2);
        s.firstSeenMs = select.ColumnInt(3);
        s.lastSeenMs = select.ColumnInt(4);
        // Status 1 is counted as won and status 0 as lost, while the level seconds below add up
        // every status.
        s.levelsWon = select.ColumnInt(5);
        s.levelsLost = select.ColumnInt(6);
        s.levelSeconds = select.ColumnInt(7);
        // Keyed entries and legacy sessions are added together: 3 entries and 2 legacy rows give
        // 5. Play seconds are combined the same way.
        s.sessions = select.ColumnInt(8);
        s.playSeconds = select.ColumnInt(9);
        s.payments = select.ColumnInt(10);
        s.abTestId = select.ColumnInt(11);
        s.abTestGroup = select.ColumnInt(12);
        // The query returns only whether an advertiser id and a push token are stored, so the
        // values themselves do not reach the summary.
        s.hasAdvertiserId = select.ColumnInt(13) != 0;
        s.hasPushToken = select.ColumnInt(14) != 0;
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace gmserver
