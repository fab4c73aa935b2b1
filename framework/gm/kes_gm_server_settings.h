#pragma once
// Where the GM server is and how this game signs in to it, read from a settings file rather than code:
//
//   {"url": "https://127.0.0.1:8443/tracker", "gameId": 1, "secretKey": "...", "caFile": "tls/ca.pem"}
//
// `url` must be an https URL whose path ends in /tracker; `caFile` is optional (a relative path is taken
// from the file's folder) and names extra certificates to trust. The secret key never appears in a log
// line or an error text.
#include <filesystem>
#include <optional>
#include <string>

namespace KestroGM {

struct KesGmServerSettings {
    static constexpr const char* kDefaultFileName = "gm.json";

    /// The tracker's base URL; every request path is appended to it.
    std::string url;
    int gameId = 0;
    std::string secretKey;
    /// Empty when the system's certificates suffice.
    std::filesystem::path caFile;

    /// Reads a settings file. None when it is missing or malformed; `error` then says why (naming the file
    /// and the field, never the secret).
    static std::optional<KesGmServerSettings> Load(const std::filesystem::path& file, std::string& error);
    /// Reads settings from the JSON text of a file in `folder` (for relative CA paths).
    static std::optional<KesGmServerSettings> Parse(const std::string& text,
                                                    const std::filesystem::path& folder, std::string& error);

    /// The process's GM settings: none when the client is not configured. Set once at start-up by the app.
    static const std::optional<KesGmServerSettings>& Current();
    /// Makes `settings` current and trusts its CA file for the web requests that follow.
    /// False (logged) when the CA file cannot be used; the settings are then not made current.
    static bool Use(std::optional<KesGmServerSettings> settings);
};

}  // namespace KestroGM
