#include "app/game_scene.h"

#include "engine/resources/resources.h"
#include "engine/runtime/runtime.h"
#include "framework/analytics/kes_facebook_controller.h"
#include "framework/gm/kes_gm_idfa_controller.h"
#include "game/debug/sr_options.h"
#include "game/ui/common_overlays.h"
#include "game/ui/common_ui_controller.h"

namespace app {

void StartGameScene(engine::Runtime& runtime) {
    KestroGM::KesGmIDFAController::Initialize();
    KestroFacebook::KesFacebookController::Initialize();
    Game::KestroTemplates::UI::Common::Scripts::CommonUiController::Initialize();
    Game::KestroTemplates::UI::Ad::Scripts::AdUiController::Initialize();
    SROptions::OnStartup();
    engine::Resources::RegisterSceneFile(runtime.scene(), "Game", "Scenes/Game");
    runtime.scene().LoadScene("Game");
}

}  // namespace app
