/*
 * Picks the GM settings file, loads it and hands the result to KesGmServerSettings, with nullopt
 * for no settings. A missing default file passes silently, while a file that fails to load is
 * logged.
 */
#include "app/gm_settings_loader.h"

#include <filesystem>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "framework/gm/internet_connection_controller.h"
#include "framework/gm/kes_gm_server_settings.h"

namespace app {

void ApplyGmSettings(const AppOptions& options) {
    using KestroGM::KesGmServerSettings;
    if (options.offline) KestroUtils::InternetConnectionController::ForceOffline();

    std::filesystem::path file = options.gmConfig;
    if (file.empty()) {
        file = engine::Preferences::DataDirectory() / KesGmServerSettings::kDefaultFileName;
        std::error_code ec;
        // The error_code overload does not throw on a file system error; a path that cannot be
        // examined counts as no file.
        if (!std::filesystem::exists(file, ec)) {
            KesGmServerSettings::Use(std::nullopt);
            return;
        }
    }
    std::string error;
    auto settings = KesGmServerSettings::Load(file, error);
    if (!settings) {
        engine::Log::Error(error + "; the GM client stays offline.");
        KesGmServerSettings::Use(std::nullopt);
        return;
    }
    if (!KesGmServerSettings::Use(std::move(settings)))
        engine::Log::Error("The CA file of " + file.string() +
                           " cannot be used; the GM client stays offline.");
}

}  // namespace app
