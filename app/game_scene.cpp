/*
 * Runs the start-up initializers, then registers and loads the "Game" scene. Both entry points set
 * the navigation bake folders before they call Start, so the choice is in place when the scene is
 * loaded.
 */
#include "app/game_scene.h"

#include "engine/navigation/nav_mesh.h"
#include "engine/resources/resources.h"
#include "engine/runtime/runtime.h"
#include "framework/analytics/kes_facebook_controller.h"
#include "framework/gm/kes_gm_idfa_controller.h"
#include "game/debug/sr_options.h"
#include "game/ui/common_overlays.h"
#include "game/ui/common_ui_controller.h"

namespace app {

namespace {

void Start(engine::Runtime& runtime) {
    KestroGM::KesGmIDFAController::Initialize();
    KestroFacebook::KesFacebookController::Initialize();
    Game::KestroTemplates::UI::Common::Scripts::CommonUiController::Initialize();
    Game::KestroTemplates::UI::Ad::Scripts::AdUiController::Initialize();
    SROptions::OnStartup();
    // Ties the name "Game" to its file, which LoadScene then asks for by that name.
    engine::Resources::RegisterSceneFile(runtime.scene(), "Game", "Scenes/Game");
    runtime.scene().LoadScene("Game");
}

}  // namespace

void StartGameScene(engine::Runtime& runtime) {
    runtime.navigation().UseBakes(engine::Resources::AssetsDirectory() / "Levels" / "NavMeshes");
    Start(runtime);
}

void StartGameSceneBakingTo(engine::Runtime& runtime, const std::filesystem::path& folder) {
    // The empty first path stands for no bakes to read.
    runtime.navigation().UseBakes({}, folder);
    Start(runtime);
}

}  // namespace app
