#include <iostream>

#include "app/app_options.h"
#include "app/gm_settings_loader.h"
#include "app/headless_loop.h"
#include "engine/app/application.h"
#include "engine/core/random.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/game_object.h"
#include "framework/gm/kes_gm_controller.h"
#include "framework/gm/kes_gm_idfa_controller.h"
#include "framework/utils/kes_log.h"

int main(int argc, char** argv) {
    app::AppOptions options;
    if (auto code = app::ParseAppOptions(argc, argv, options)) return *code;

    if (!options.dataDir.empty()) engine::Preferences::UseDataDirectory(options.dataDir);
    if (options.seed) engine::Random::Seed(*options.seed);
    KestroLog::KesLog::IsDebugModeOn = options.debugLog;
    app::ApplyGmSettings(options);

    if (!options.headless) std::cout << "This build has no window yet; running headless.\n";
    return app::RunHeadless(options, [](engine::Runtime&) {
        KestroGM::KesGmIDFAController::Initialize();
        engine::GameObject::Create("KesGmController")->AddComponent<KestroGames::KesGmController>();
    });
}
