#include <iostream>

#include "app/app_options.h"
#include "app/headless_loop.h"
#include "engine/app/application.h"
#include "engine/core/random.h"
#include "engine/prefs/preferences.h"
#include "engine/resources/resources.h"
#include "framework/utils/kes_log.h"
#include "game/game_components.h"

int main(int argc, char** argv) {
    app::AppOptions options;
    if (auto code = app::ParseAppOptions(argc, argv, options)) return *code;

    if (!options.dataDir.empty()) engine::Preferences::UseDataDirectory(options.dataDir);
    if (options.seed) engine::Random::Seed(*options.seed);
    KestroLog::KesLog::IsDebugModeOn = options.debugLog;

    if (!options.headless) std::cout << "This build has no window yet; running headless.\n";
    Game::Scripts::RegisterGameComponents();
    return app::RunHeadless(options, [](engine::Runtime& runtime) {
        engine::Resources::RegisterSceneFile(runtime.scene(), "Game", "Scenes/Game");
        runtime.scene().LoadScene("Game");
    });
}
