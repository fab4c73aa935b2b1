#include "game/flow/skybox_camera.h"

#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "engine/visuals/camera.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/render_settings.h"

namespace Game::Scripts::Behaviours {

void SkyboxCamera::Awake() {
    _camera = GetComponent<engine::Camera>();
    if (_camera) _ownBackground = _camera->BackgroundColor();
}

void SkyboxCamera::LateUpdate() {
    engine::Camera* camera = _camera.Get();
    if (!camera) return;
    // Looked up in the scene rather than through the singleton, which reports a missing instance as an
    // error: a scene without the in-game controller is a plain camera.
    if (!_inGame)
        _inGame = engine::Runtime::Current().scene().FindFirstActive<Controllers::InGameController>();
    Controllers::InGameController* inGame = _inGame.Get();
    bool levelLoaded = inGame && inGame->CurrentLevel();
    camera->SetBackgroundColor(levelLoaded ? RenderSettings::Skybox : _ownBackground);
}

}  // namespace Game::Scripts::Behaviours
