#pragma once
// DATA_DIR/client-gm.json: what a game needs to talk to this server (the same form as the game's gm.json).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace gmserver {

struct ClientSettings {
    /// The base URL, ending in /tracker.
    std::string url;
    int64_t gameId = 0;
    std::string secretKey;
    /// Absolute path of the CA certificate that the server's certificate chains to.
    std::string caFile;
};

/// None when the file is missing or not of this form.
std::optional<ClientSettings> ReadClientSettings(const std::filesystem::path& path);

/// Written owner-only: the file carries the secret key.
void WriteClientSettings(const std::filesystem::path& path, const ClientSettings& settings);

}  // namespace gmserver
