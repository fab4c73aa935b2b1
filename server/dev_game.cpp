/*
 * Finds or creates the development game, merges game.json into its config and settles which secret
 * key it is served with. WithConfigFile compares the file with the fields recorded at the last
 * start and returns the merged config, while PrepareDevGame does the writing to the store. The
 * config is stored before the key is looked at, so a key that has to be replaced does not affect
 * the merge.
 */
#include "server/dev_game.h"

#include <fmt/format.h>

#include "engine/core/bounded_file.h"
#include "server/client_settings.h"
#include "server/file_store.h"

namespace gmserver {

namespace {

constexpr size_t kSecretBytes = 32;

// What one reading of game.json gives: the merged config, the whole file for comparison at the
// next start, and the fields whose value really moved.
struct AppliedFile {
    GameConfig config;
    /// The file's fields as applied, to be recorded; none without a file.
    std::optional<std::string> fields;
    std::vector<AuditChange> changes;
};

// A field applies only when the file changed it since the last start, so what the dashboard changed
// survives a restart; a field the file changed wins over the dashboard, and the audit says so.
AppliedFile WithConfigFile(const std::filesystem::path& dataDir, GameConfig config,
                           const std::optional<std::string>& lastApplied,
                           const std::function<void(std::string_view)>& note) {
    std::filesystem::path file = dataDir / "game.json";
    auto text = ReadWholeFile(file, engine::file_limits::kServerConfig);
    if (!text) return {std::move(config), std::nullopt, {}};
    nlohmann::json fields, changed = nlohmann::json::object();
    try {
        // The whole file is checked, also the fields that stay as they were.
        ApplyGameConfigFile(*text, config);
        fields = nlohmann::json::parse(*text);
        // A missing or unreadable record is not an object, so every field then counts as changed.
        // With {"a":1} recorded and {"a":1,"b":2} in the file, only b is applied.
        nlohmann::json last = lastApplied ? nlohmann::json::parse(*lastApplied, nullptr, false) : nullptr;
        for (const auto& [key, value] : fields.items()) {
            if (!last.is_object() || !last.contains(key) || last[key] != value) changed[key] = value;
        }
        AppliedFile applied{ApplyGameConfigFile(changed.dump(), config), fields.dump(), {}};
        for (const auto& [key, value] : changed.items()) {
            nlohmann::json before = GameConfigField(config, key),
                           after = GameConfigField(applied.config, key);
            // A field the file changed to the value already stored, perhaps set from the
            // dashboard, gets no audit entry.
            if (before != after) applied.changes.push_back({key, before.dump(), after.dump()});
        }
        if (changed.empty()) {
            note(fmt::format("{} has not changed since the last start; the stored values stay",
                             file.string()));
        } else {
            note(fmt::format("applied the fields of {} that changed since the last start", file.string()));
        }
        return applied;
    } catch (const GameConfigError& error) {
        throw GameConfigError(fmt::format("{}: {}", file.string(), error.what()));
    }
}

}  // namespace

DevGame PrepareDevGame(GmStore& store, const std::filesystem::path& dataDir,
                       const std::function<void(std::string_view)>& note) {
    std::optional<int64_t> id = store.DevGameId();
    if (!id) {
        AppliedFile applied = WithConfigFile(dataDir, DefaultGameConfig(), std::nullopt, note);
        DevGame game{0, RandomHex(kSecretBytes)};
        game.gameId = store.CreateDevGame(HashSecret(game.secretKey), applied.config);
        // The config went in with the creation; this call records the file's fields, without which
        // the next start would apply all of them again.
        if (applied.fields) store.SetConfig(game.gameId, applied.config, applied.fields);
        note(fmt::format("created development game {}", game.gameId));
        return game;
    }
    std::optional<GameRecord> record = store.FindGame(*id);
    if (!record) throw StoreError(fmt::format("the development game {} is missing from the store", *id));
    AppliedFile applied = WithConfigFile(dataDir, record->config, store.AppliedConfigFile(*id), note);
    // The second test catches a file that differs without moving any value, such as one with a
    // field removed. It must still be recorded, or putting the field back later would look
    // unchanged.
    if (applied.fields && (!applied.changes.empty() || applied.fields != store.AppliedConfigFile(*id)))
        store.SetConfig(*id, applied.config, applied.fields, applied.changes);

    auto settings = ReadClientSettings(dataDir / "client-gm.json");
    if (settings && settings->gameId == *id && SecretMatches(settings->secretKey, record->secretHash)) {
        return DevGame{*id, settings->secretKey};
    }
    DevGame game{*id, RandomHex(kSecretBytes)};
    // Replaces the stored hash, so the previous key stops matching from here on.
    store.SetSecretHash(*id, HashSecret(game.secretKey));
    note(fmt::format("client-gm.json was missing or did not match game {}; issued a new secret key", *id));
    return game;
}

}  // namespace gmserver
