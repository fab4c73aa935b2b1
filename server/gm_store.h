#pragma once
// The server's storage: games, their players and everything the players report, in SQLite or PostgreSQL.
// Thread-safe; every write is one transaction, and what must be stored once is kept once by the
// database's unique keys, so any number of servers can share one PostgreSQL store.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "server/game_config.h"
#include "server/secret_key.h"
#include "server/store/audit_log.h"
#include "server/store/database.h"

namespace gmserver {

struct GameRecord {
    int64_t id = 0;
    SecretHash secretHash{};
    GameConfig config;
};

struct PlayerRecord {
    int64_t id = 0;
    /// 0 and 0 while the player has no cell.
    int64_t abTestId = 0;
    int64_t abTestGroup = 0;
};

/// What a device tells about itself at the handshake.
struct DeviceReport {
    std::string deviceId;
    int64_t platform = 0;
    int64_t environment = 0;
    int64_t userAge = 0;
    std::string lang;
    std::string deviceModel;
    std::string deviceOs;
    double clientVersion = 0;
    std::optional<std::string> advertiserId;
    std::string refSource;
    std::string adjustId;
};

struct ProgressRecord {
    std::string stepName;
    int64_t stepCount = 0;
    int64_t stepDuration = 0;
    int64_t status = 0;
};

struct PerformanceReport {
    std::string deviceModel;
    std::string deviceOs;
    int64_t qualitySetting = 0;
    int64_t initialFps = 0;
    int64_t finalFps = 0;
};

struct PaymentReport {
    bool isSubscription = false;
    std::string receipt;
    /// Kept as the decimal text the client sent, so no amount is rounded.
    std::optional<std::string> price;
    std::optional<std::string> currency;
    bool userInitiated = false;
};

struct SessionCounters {
    int64_t duration = 0;
    int64_t rewardedWatched = 0;
    int64_t interstitialWatched = 0;
    int64_t bannerWatched = 0;
};

struct SessionEntry {
    std::string key;
    int64_t duration = 0;
    std::string impressionData;
};

/// A player's progress records added up per step and result.
struct ProgressTotal {
    std::string stepName;
    int64_t status = 0;
    int64_t stepCount = 0;
    int64_t stepDuration = 0;
};

struct StoredSessionEntry {
    SessionEntry entry;
    bool confirmed = false;
};

/// One line of `gm-server --report`.
struct PlayerSummary {
    int64_t playerId = 0;
    int64_t gameId = 0;
    std::string deviceId;
    int64_t firstSeenMs = 0;
    int64_t lastSeenMs = 0;
    int64_t levelsWon = 0;
    int64_t levelsLost = 0;
    /// Seconds spent in level steps.
    int64_t levelSeconds = 0;
    int64_t sessions = 0;
    /// Play time the session reports carried.
    int64_t playSeconds = 0;
    int64_t payments = 0;
    int64_t abTestId = 0;
    int64_t abTestGroup = 0;
    bool hasAdvertiserId = false;
    bool hasPushToken = false;
};

class GmStore {
public:
    /// Opens the database (an SQLite file, created when missing, or a `postgresql://` URL) and brings its
    /// schema up to date. Throws StoreError when it cannot, or when the schema is newer than this server's.
    explicit GmStore(const std::string& database);
    explicit GmStore(const std::filesystem::path& sqliteFile) : GmStore(sqliteFile.string()) {}

    std::optional<int64_t> DevGameId();
    /// Creates a game and records it as the development game.
    int64_t CreateDevGame(const SecretHash& secretHash, const GameConfig& config);
    std::optional<GameRecord> FindGame(int64_t gameId);
    void SetSecretHash(int64_t gameId, const SecretHash& secretHash);
    /// Replaces the game's configuration; with `configFile`, also records it as the game.json last applied,
    /// and writes `audit` (the fields it changed) in the same transaction, as made by "game.json".
    void SetConfig(int64_t gameId, const GameConfig& config,
                   const std::optional<std::string>& configFile = std::nullopt,
                   const std::vector<AuditChange>& audit = {});
    /// The game.json fields (a JSON object's text) that the last start applied, if any start did.
    std::optional<std::string> AppliedConfigFile(int64_t gameId);

    /// The player of this device (created on its first handshake, the same id ever after), with its cell.
    /// When the game runs an A/B test and the player has no cell in it, the player is given one.
    PlayerRecord RegisterPlayer(int64_t gameId, const DeviceReport& device,
                                const std::optional<AbTest>& abTest);
    bool HasPlayer(int64_t gameId, int64_t playerId);

    /// False when a batch with this request key was already stored: nothing is added twice. A batch
    /// without a key (an older client) is always stored.
    bool AddProgress(int64_t playerId, const std::vector<ProgressRecord>& records,
                     const std::optional<std::string>& requestKey = std::nullopt);
    void AddPerformance(int64_t gameId, const PerformanceReport& report);
    /// The payment's id; a receipt already stored for the game gives the id it got then.
    int64_t AddPayment(int64_t gameId, int64_t playerId, const PaymentReport& payment);
    void SetPushToken(int64_t playerId, const std::string& pushToken);
    void SetAdvertiserId(int64_t playerId, const std::string& advertiserId);
    void SetAbCell(int64_t playerId, int64_t abTestId, int64_t abTestGroup);
    void AddLegacySession(int64_t playerId, const SessionCounters& counters);
    /// Stores the entries once per key: a resent queue does not count its entries twice.
    void AddSessionEntries(int64_t gameId, int64_t playerId, const std::vector<SessionEntry>& entries);
    /// Marks the game's entries with these keys confirmed; returns how many of the keys were known.
    int64_t ConfirmSessionKeys(int64_t gameId, const std::vector<std::string>& keys);

    std::vector<ProgressTotal> ProgressTotals(int64_t playerId);
    std::vector<StoredSessionEntry> SessionEntries(int64_t playerId);
    /// Every player of every game, in id order.
    std::vector<PlayerSummary> PlayerSummaries();

    /// The database, for queries of their own (the dashboard's); a caller takes its own lease.
    Database& Db() { return db_; }

private:
    /// The player reported something now (under the caller's lease).
    void Touch(int64_t playerId, int64_t nowMs);

    Database db_;
};

}  // namespace gmserver
