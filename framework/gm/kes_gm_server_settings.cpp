/*
 * Reads the GM server's address, game id and secret key from JSON text and keeps one process-wide
 * copy. Load reads the file and passes its text to Parse, which returns settings only when every
 * check passes and otherwise fills the error text. Use then installs the result, which Current
 * hands out by reference, so what a caller sees through it changes with the next Use.
 */
#include "framework/gm/kes_gm_server_settings.h"

#include <sys/stat.h>

#include <limits>

#include "engine/core/bounded_file.h"
#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/net/web_requests.h"
#include "framework/gm/kes_json.h"

namespace KestroGM {

namespace {
// A function-local static is built on first call, so callers do not depend on the order in which
// source files are initialised.
std::optional<KesGmServerSettings>& CurrentSettings() {
    static std::optional<KesGmServerSettings> settings;
    return settings;
}
const bool kRegistered = engine::ProcessState::Register(+[] { CurrentSettings().reset(); });
}  // namespace

std::optional<KesGmServerSettings> KesGmServerSettings::Parse(const std::string& text,
                                                              const std::filesystem::path& folder,
                                                              std::string& error) {
    auto json = KesJson::TryParse(text);
    if (!json || !json->is_object()) {
        // Parse's errors are sentence fragments: Load puts the file name in front of them.
        error = "is not a JSON object";
        return std::nullopt;
    }
    KesGmServerSettings s;
    auto url = json->find("url");
    if (url == json->end() || !url->is_string()) {
        error = "needs \"url\", a text";
        return std::nullopt;
    }
    s.url = url->get<std::string>();
    while (!s.url.empty() && s.url.back() == '/') s.url.pop_back();
    // The secret key travels in every request body, so it may only go over TLS.
    if (!s.url.starts_with("https://") || !s.url.ends_with("/tracker")) {
        error = "\"url\" must be an https URL whose path ends in /tracker";
        return std::nullopt;
    }
    auto gameId = json->find("gameId");
    // The 64-bit value is range-checked before the cast to int: 3000000000 is refused here. A
    // number too big for int64 arrives from KesJson as 0 and is refused too.
    if (gameId == json->end() || !gameId->is_number_integer() || gameId->get<int64_t>() <= 0 ||
        gameId->get<int64_t>() > std::numeric_limits<int>::max()) {
        error = "needs \"gameId\", a positive whole number";
        return std::nullopt;
    }
    s.gameId = static_cast<int>(gameId->get<int64_t>());
    auto secret = json->find("secretKey");
    if (secret == json->end() || !secret->is_string() || secret->get<std::string>().empty()) {
        error = "needs \"secretKey\", a non-empty text";
        return std::nullopt;
    }
    s.secretKey = secret->get<std::string>();
    if (auto ca = json->find("caFile"); ca != json->end()) {
        if (!ca->is_string()) {
            error = "\"caFile\" must be a text";
            return std::nullopt;
        }
        // With folder "/opt/game", "tls/ca.pem" becomes "/opt/game/tls/ca.pem". An empty text must
        // stay empty, since joining it would yield the folder itself.
        std::filesystem::path path = ca->get<std::string>();
        if (!path.empty() && path.is_relative()) path = folder / path;
        s.caFile = path;
    }
    return s;
}

std::optional<KesGmServerSettings> KesGmServerSettings::Load(const std::filesystem::path& file,
                                                             std::string& error) {
    std::string why;
    auto text = engine::ReadBoundedFile(file, engine::file_limits::kSettings, why);
    if (!text) {
        error = "GM settings file " + why;
        return std::nullopt;
    }
    // The file holds the game's secret key: say so when other users of the machine can read it.
    struct stat info {};
    // This only warns; loading goes on, also when stat fails. Mode 0640 triggers it, 0600 does
    // not.
    if (::stat(file.c_str(), &info) == 0 && (info.st_mode & (S_IRGRP | S_IROTH)))
        engine::Log::Warning("GM settings file " + file.string() +
                             " can be read by other users; it holds the secret key (chmod 600 it)");
    auto settings = Parse(*text, file.parent_path(), why);
    if (!settings) error = "GM settings file " + file.string() + " " + why;
    return settings;
}

const std::optional<KesGmServerSettings>& KesGmServerSettings::Current() {
    return CurrentSettings();
}

bool KesGmServerSettings::Use(std::optional<KesGmServerSettings> settings) {
    std::filesystem::path ca = settings ? settings->caFile : std::filesystem::path();
    if (!engine::WebRequests::SetExtraCaFile(ca)) {
        // A refused CA file also drops the settings that were current before, so the client ends
        // up unconfigured.
        CurrentSettings().reset();
        return false;
    }
    CurrentSettings() = std::move(settings);
    return true;
}

}  // namespace KestroGM
