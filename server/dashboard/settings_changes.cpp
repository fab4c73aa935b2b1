/*
 * Lists, checks and stores the game values that can be edited from the dashboard, driven by the
 * table `kSettings`. A change request finds its table row, has its value checked by kind, then
 * reads the stored config, writes the new value and adds an audit row inside one transaction. The
 * view walks the same table, so a new row there shows up in both. A/B shares take a separate path
 * with their own check, but follow the same order of lock, read, compare, write, audit and commit.
 */
#include "server/dashboard/settings_changes.h"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "server/dashboard/dashboard_error.h"
#include "server/game_config.h"
#include "server/store/audit_log.h"

namespace gmserver {

namespace {

using nlohmann::json;

// The kind picks the check in Problem and the bounds that SettingsView sends along; it says
// nothing about where the value is stored, which is the job of Place.
enum class Kind { kBool, kInt, kString, kQuality, kVersion };
// Where a value lives: a key of the handshake's `settings`, a key of its `gameSettings`, or a column.
enum class Place { kRemoteSettings, kGameSettings, kQualitySetting, kMinClientVersion };

// `min` and `max` are read for kInt and kQuality only. Text length and version bounds come from
// kMaxText and kMaxVersion, so changing the numbers in a kString row has no effect on the check.
struct Setting {
    const char* key;
    Place place;
    Kind kind;
    int64_t min = 0;
    int64_t max = 0;
};

constexpr int64_t kMaxText = 500;
constexpr double kMaxVersion = 100000;

// The kinds are those the client reads the values as (a remote int is parsed as a 32-bit number).
constexpr std::array kSettings{
    Setting{"idfaAuthenticationOnInitialize", Place::kRemoteSettings, Kind::kBool},
    Setting{"idfaAuthorizationInterval", Place::kRemoteSettings, Kind::kInt, 0, 1000},
    Setting{"idfaAuthorizationInitialThreshold", Place::kRemoteSettings, Kind::kInt, 0, 1000},
    Setting{"idfaAuthorizationEnabled", Place::kRemoteSettings, Kind::kBool},
    Setting{"idfaAuthorizationWithCustomUi", Place::kRemoteSettings, Kind::kBool},
    Setting{"idfaAuthorizationHeader", Place::kRemoteSettings, Kind::kString, 0, kMaxText},
    Setting{"idfaAuthorizationDesc", Place::kRemoteSettings, Kind::kString, 0, kMaxText},
    Setting{"liveTuneEnabled", Place::kGameSettings, Kind::kBool},
    Setting{"qualitySetting", Place::kQualitySetting, Kind::kQuality, 1, 10},
    Setting{"minClientVersion", Place::kMinClientVersion, Kind::kVersion},
};

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::kBool:
            return "bool";
        case Kind::kInt:
            return "int";
        case Kind::kString:
            return "string";
        case Kind::kQuality:
            return "quality";
        case Kind::kVersion:
            return "version";
    }
    return "";
}

// The quality setting has a column of its own but shares the "liveTune" group with the game
// settings, so the group name can't be used to tell where a value is stored.
const char* GroupName(Place place) {
    switch (place) {
        case Place::kRemoteSettings:
            return "remote";
        case Place::kGameSettings:
        case Place::kQualitySetting:
            return "liveTune";
        case Place::kMinClientVersion:
            return "client";
    }
    return "";
}

// The audit and game.json name of the value.
std::string FieldName(const Setting& setting) {
    switch (setting.place) {
        case Place::kRemoteSettings:
            return fmt::format("settings.{}", setting.key);
        case Place::kGameSettings:
            return fmt::format("gameSettings.{}", setting.key);
        default:
            return setting.key;
    }
}

// The default remote settings are held as JSON text and need parsing, while the default game
// settings are already a JSON object. A key without a default gives null, which is also what
// CurrentValue gives for a key that is not stored.
json DefaultOf(const Setting& setting) {
    GameConfig defaults = DefaultGameConfig();
    switch (setting.place) {
        case Place::kRemoteSettings:
            return json::parse(defaults.remoteSettings).value(setting.key, json());
        case Place::kGameSettings:
            return defaults.gameSettings.value(setting.key, json());
        case Place::kQualitySetting:
            return nullptr;
        case Place::kMinClientVersion:
            return 0;
    }
    return nullptr;
}

// Counts every byte except UTF-8 continuation bytes, which have the form 10xxxxxx. "é" is the
// bytes C3 A9: C3 counts, A9 does not, so the limit is in code points, not bytes.
size_t Characters(const std::string& utf8) {
    size_t count = 0;
    for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
    return count;
}

// Large unsigned values are compared as unsigned, because 18446744073709551615 read as int64_t
// would become -1 and could pass a lower bound below zero. A minimum of zero or less is skipped
// there, since a negative one would turn into a huge number when cast. `max` must not be negative
// for the same reason. A number written with a fraction, such as 5.0, is a float to the parser and
// is refused.
bool IntegerWithin(const json& value, int64_t min, int64_t max) {
    // The parser keeps a number without a sign as unsigned.
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= static_cast<uint64_t>(max) &&
               (min <= 0 || value.get<uint64_t>() >= static_cast<uint64_t>(min));
    return value.is_number_integer() && value.get<int64_t>() >= min && value.get<int64_t>() <= max;
}

// Why the value does not fit the setting, or none.
std::optional<std::string> Problem(const Setting& setting, const json& value) {
    std::string key = setting.key;
    switch (setting.kind) {
        case Kind::kBool:
            if (value.is_boolean()) return std::nullopt;
            return key + " must be true or false";
        case Kind::kInt:
            // Null passes here and for texts and quality, where it means "no stored value";
            // switches and the version have no such state and refuse it.
            if (value.is_null() || IntegerWithin(value, setting.min, setting.max)) return std::nullopt;
            return fmt::format("{} must be a whole number from {} to {}, or null", key, setting.min,
                               setting.max);
        case Kind::kString:
            if (value.is_null() || (value.is_string() && Characters(value.get<std::string>()) <= kMaxText))
                return std::nullopt;
            return fmt::format("{} must be a text of at most {} characters, or null", key, kMaxText);
        case Kind::kQuality:
            if (value.is_null() || IntegerWithin(value, setting.min, setting.max)) return std::nullopt;
            return key + " must be a whole number from 1 to 10, or null";
        case Kind::kVersion:
            // Fractions such as 1.5 pass, because the version is kept as a double.
            if (value.is_number() && value.get<double>() >= 0 && value.get<double>() <= kMaxVersion)
                return std::nullopt;
            return fmt::format("{} must be a number from 0 to {}", key, kMaxVersion);
    }
    return "unknown kind";
}

struct StoredConfig {
    json gameSettings;
    json remoteSettings;
    json qualitySetting;
    double minClientVersion = 0;
};

// Under the caller's lease.
StoredConfig ReadConfig(Database& db, int64_t gameId) {
    Statement select = db.Prepare(
        "SELECT game_settings, remote_settings, quality_setting, min_client_version FROM games WHERE id = ?");
    select.Bind(1, gameId);
    if (!select.Step()) throw DashboardError(500, "the game is missing from the store");
    StoredConfig config;
    // With exceptions off, text that does not parse gives a discarded value instead of throwing.
    // That value is not an object, so the check below turns it into the 500 error.
    config.gameSettings = json::parse(select.ColumnText(0), nullptr, false);
    config.remoteSettings = json::parse(select.ColumnText(1), nullptr, false);
    // game.json may hold the remote settings as a string that holds the object.
    if (config.remoteSettings.is_string())
        config.remoteSettings = json::parse(config.remoteSettings.get<std::string>(), nullptr, false);
    if (!config.gameSettings.is_object() || !config.remoteSettings.is_object())
        throw DashboardError(500, "the game's stored settings are not JSON objects");
    // An SQL null must stay a JSON null; reading the column as an integer alone would lose the
    // difference between "not set" and a number.
    config.qualitySetting = select.ColumnIsNull(2) ? json() : json(select.ColumnInt(2));
    config.minClientVersion = select.ColumnDouble(3);
    return config;
}

// Under the caller's lease and transaction. The no-op update takes the game's row lock first on
// PostgreSQL, so two changes at once never write over each other's values.
StoredConfig ReadForChange(Database& db, int64_t gameId) {
    db.Prepare("UPDATE games SET min_client_version = min_client_version WHERE id = ?").Bind(1, gameId).Run();
    return ReadConfig(db, gameId);
}

json CurrentValue(const Setting& setting, const StoredConfig& config) {
    switch (setting.place) {
        case Place::kRemoteSettings:
            return config.remoteSettings.value(setting.key, json());
        case Place::kGameSettings:
            return config.gameSettings.value(setting.key, json());
        case Place::kQualitySetting:
            return config.qualitySetting;
        case Place::kMinClientVersion:
            return config.minClientVersion;
    }
    return nullptr;
}

// The JSON places are written back whole, not key by key. `config` must therefore have been read
// in the same transaction after the row lock (see ReadForChange), or keys changed in between would
// be overwritten with old values.
void Store(Database& db, int64_t gameId, const Setting& setting, StoredConfig& config, const json& value) {
    switch (setting.place) {
        case Place::kRemoteSettings:
            // Null removes the key instead of storing a null, so a later CurrentValue finds
            // nothing and reports null again.
            if (value.is_null()) {
                config.remoteSettings.erase(setting.key);
            } else {
                config.remoteSettings[setting.key] = value;
            }
            db.Prepare("UPDATE games SET remote_settings = ? WHERE id = ?")
                .Bind(1, std::string_view(config.remoteSettings.dump()))
                .Bind(2, gameId)
                .Run();
            return;
        case Place::kGameSettings:
            // No null case is needed: the only setting with this place is a kBool, and Problem
            // refuses null for that kind. A nullable setting added here would be stored as a
            // literal null.
            config.gameSettings[setting.key] = value;
            db.Prepare("UPDATE games SET game_settings = ? WHERE id = ?")
                .Bind(1, std::string_view(config.gameSettings.dump()))
                .Bind(2, gameId)
                .Run();
            return;
        case Place::kQualitySetting:
            db.Prepare("UPDATE games SET quality_setting = ? WHERE id = ?")
                .Bind(1, value.is_null() ? std::nullopt : std::optional(value.get<int64_t>()))
                .Bind(2, gameId)
                .Run();
            return;
        case Place::kMinClientVersion:
            db.Prepare("UPDATE games SET min_client_version = ? WHERE id = ?")
                .Bind(1, value.get<double>())
                .Bind(2, gameId)
                .Run();
            return;
    }
}

// Returns a reference into `body`, so the body must outlive the result. A field that is present
// but null counts as found, which lets a caller send null to clear a value.
const json& Field(const json& body, const char* name) {
    if (!body.is_object()) throw DashboardError(400, "the body must be a JSON object");
    auto found = body.find(name);
    if (found == body.end()) throw DashboardError(400, fmt::format("{} is missing", name));
    return *found;
}

}  // namespace

json SettingsView(Database& db, int64_t gameId) {
    StoredConfig config;
    {
        // The lease covers only the read; the answer is built from the copy after the lease is
        // released, so other users of the database don't wait for it.
        std::lock_guard lease(db);
        config = ReadConfig(db, gameId);
    }
    json settings = json::array();
    for (const Setting& setting : kSettings) {
        json entry{{"key", setting.key},
                   {"group", GroupName(setting.place)},
                   {"kind", KindName(setting.kind)},
                   {"value", CurrentValue(setting, config)},
                   {"default", DefaultOf(setting)}};
        if (setting.kind == Kind::kInt || setting.kind == Kind::kQuality) {
            entry["min"] = setting.min;
            entry["max"] = setting.max;
        }
        if (setting.kind == Kind::kString) entry["maxLength"] = kMaxText;
        if (setting.kind == Kind::kVersion) {
            entry["min"] = 0;
            entry["max"] = kMaxVersion;
        }
        settings.push_back(std::move(entry));
    }
    return {{"settings", std::move(settings)}};
}

json ChangeSetting(Database& db, int64_t gameId, std::string_view who, const json& body, int64_t nowMs) {
    const json& key = Field(body, "key");
    const Setting* setting = nullptr;
    for (const Setting& candidate : kSettings) {
        // The type is tested first because nlohmann's get throws its own type error on a
        // non-string, and the caller would then not get the 400 below.
        if (key.is_string() && key.get<std::string>() == candidate.key) setting = &candidate;
    }
    if (!setting) {
        std::string name = key.is_string() ? key.get<std::string>().substr(0, 64) : "key";
        throw DashboardError(400, fmt::format("{} is not a setting the dashboard changes", name));
    }
    const json& value = Field(body, "value");
    // Checked before the lease is taken, so a bad value costs no database work.
    if (auto problem = Problem(*setting, value)) throw DashboardError(400, *problem);

    // The lease is taken before the transaction begins. Locals are destroyed in reverse order, so
    // the transaction also ends before the lease is released, on a throw or an early return too.
    std::lock_guard lease(db);
    Transaction transaction(db);
    StoredConfig config = ReadForChange(db, gameId);
    // A copy, taken before Store edits `config` in place; the answer and the audit row both need
    // the earlier value.
    json old = CurrentValue(*setting, config);
    json answer{{"key", setting->key}, {"old", old}, {"new", value}};
    // An unchanged value leaves before the write, the audit and the commit, so repeating a request
    // adds no audit row. JSON numbers compare by value across types: a stored version of 3.0
    // equals a sent 3.
    if (old == value) return answer;
    Store(db, gameId, *setting, config, value);
    WriteAudit(db, gameId, who, {FieldName(*setting), old.dump(), value.dump()}, nowMs);
    transaction.Commit();
    return answer;
}

json ChangeAbShares(Database& db, int64_t gameId, std::string_view who, const json& body, int64_t nowMs) {
    const json& shares = Field(body, "shares");
    std::lock_guard lease(db);
    Transaction transaction(db);
    // A no-op update that locks the row before the read, as in ReadForChange, so the shares
    // compared and audited below are still the current ones when the new ones are written.
    db.Prepare("UPDATE games SET ab_test_shares = ab_test_shares WHERE id = ?").Bind(1, gameId).Run();
    Statement select =
        db.Prepare("SELECT ab_test_id, ab_test_groups, ab_test_shares FROM games WHERE id = ?");
    select.Bind(1, gameId);
    if (!select.Step()) throw DashboardError(500, "the game is missing from the store");
    if (select.ColumnIsNull(0)) throw DashboardError(400, "no A/B test is running");
    int64_t groups = select.ColumnInt(1);
    if (auto problem = AbSharesProblem(shares, groups)) throw DashboardError(400, "shares: " + *problem);
    // A null column stands for equal shares: with three groups the old value is [1,1,1]. Sending
    // exactly that while the column is null counts as no change, and the column stays null.
    json old = select.ColumnIsNull(2) ? json(std::vector<int64_t>(static_cast<size_t>(groups), 1))
                                      : json::parse(select.ColumnText(2), nullptr, false);
    select.Run();
    json answer{{"old", old}, {"new", shares}};
    if (old == shares) return answer;
    db.Prepare("UPDATE games SET ab_test_shares = ? WHERE id = ?")
        .Bind(1, std::string_view(shares.dump()))
        .Bind(2, gameId)
        .Run();
    WriteAudit(db, gameId, who, {"abTest.shares", old.dump(), shares.dump()}, nowMs);
    transaction.Commit();
    return answer;
}

}  // namespace gmserver
