#include "server/dev_game.h"

#include <fmt/format.h>

#include "engine/core/bounded_file.h"
#include "server/client_settings.h"
#include "server/file_store.h"

namespace gmserver {

namespace {

constexpr size_t kSecretBytes = 32;

GameConfig WithConfigFile(const std::filesystem::path& dataDir, GameConfig config,
                          const std::function<void(std::string_view)>& note) {
    std::filesystem::path file = dataDir / "game.json";
    auto text = ReadWholeFile(file, engine::file_limits::kServerConfig);
    if (!text) return config;
    try {
        config = ApplyGameConfigFile(*text, std::move(config));
    } catch (const GameConfigError& error) {
        throw GameConfigError(fmt::format("{}: {}", file.string(), error.what()));
    }
    note(fmt::format("applied {}", file.string()));
    return config;
}

}  // namespace

DevGame PrepareDevGame(GmStore& store, const std::filesystem::path& dataDir,
                       const std::function<void(std::string_view)>& note) {
    std::optional<int64_t> id = store.DevGameId();
    if (!id) {
        GameConfig config = WithConfigFile(dataDir, DefaultGameConfig(), note);
        DevGame game{0, RandomHex(kSecretBytes)};
        game.gameId = store.CreateDevGame(HashSecret(game.secretKey), config);
        note(fmt::format("created development game {}", game.gameId));
        return game;
    }
    std::optional<GameRecord> record = store.FindGame(*id);
    if (!record) throw StoreError(fmt::format("the development game {} is missing from the store", *id));
    store.SetConfig(*id, WithConfigFile(dataDir, record->config, note));

    auto settings = ReadClientSettings(dataDir / "client-gm.json");
    if (settings && settings->gameId == *id && SecretMatches(settings->secretKey, record->secretHash)) {
        return DevGame{*id, settings->secretKey};
    }
    DevGame game{*id, RandomHex(kSecretBytes)};
    store.SetSecretHash(*id, HashSecret(game.secretKey));
    note(fmt::format("client-gm.json was missing or did not match game {}; issued a new secret key", *id));
    return game;
}

}  // namespace gmserver
