/*
 * Turns client settings into a four-key JSON file and back; reader and writer each spell out the
 * key names, so a rename must be made in both.
 */
#include "server/client_settings.h"

#include <nlohmann/json.hpp>

#include "engine/core/bounded_file.h"
#include "server/file_store.h"

namespace gmserver {

std::optional<ClientSettings> ReadClientSettings(const std::filesystem::path& path) {
    auto text = ReadWholeFile(path, engine::file_limits::kSettings);
    if (!text) return std::nullopt;
    // With exceptions off, malformed text gives a discarded value, which fails the is_object test
    // below.
    nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
    // Checking types first keeps the get calls below from throwing; a gameId of 7 passes, 7.0 or
    // "7" does not.
    if (!json.is_object() || !json.contains("url") || !json["url"].is_string() || !json.contains("gameId") ||
        !json["gameId"].is_number_integer() || !json.contains("secretKey") ||
        !json["secretKey"].is_string() || !json.contains("caFile") || !json["caFile"].is_string()) {
        return std::nullopt;
    }
    return ClientSettings{json["url"].get<std::string>(), json["gameId"].get<int64_t>(),
                          json["secretKey"].get<std::string>(), json["caFile"].get<std::string>()};
}

void WriteClientSettings(const std::filesystem::path& path, const ClientSettings& settings) {
    // ordered_json keeps this key order; plain json would sort the keys by name.
    nlohmann::ordered_json json = {{"url", settings.url},
                                   {"gameId", settings.gameId},
                                   {"secretKey", settings.secretKey},
                                   {"caFile", settings.caFile}};
    WriteFileAtomically(path, json.dump(2) + "\n", 0600);
}

}  // namespace gmserver
