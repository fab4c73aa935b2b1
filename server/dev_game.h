#pragma once
// The development game that a data folder serves: created on the first start, found again on later ones.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "server/gm_store.h"

namespace gmserver {

struct DevGame {
    int64_t gameId = 0;
    std::string secretKey;
};

/// Creates the game (with a fresh secret key) when the store has none, and applies DATA_DIR/game.json when
/// present. The store keeps only the secret's hash, so on a later start the key is taken from the existing
/// client-gm.json; when that file is gone or no longer matches, a new key is issued. Throws
/// GameConfigError for a bad game.json.
DevGame PrepareDevGame(GmStore& store, const std::filesystem::path& dataDir,
                       const std::function<void(std::string_view)>& note);

}  // namespace gmserver
