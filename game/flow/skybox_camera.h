#pragma once
// Sits on the main camera: while a level is loaded the camera clears to that level's sky
// (RenderSettings::Skybox); with none loaded it keeps the background configured on it.
#include "engine/math/color.h"
#include "engine/scene/component.h"

namespace Game::Scripts::Controllers {
class InGameController;
}

namespace engine {
class Camera;
}

namespace Game::Scripts::Behaviours {

class SkyboxCamera : public engine::Component {
public:
    BUMPA_COMPONENT(SkyboxCamera)

    void Awake() override;
    // Late, so a level set up by this frame's fade completion shows its sky in this frame's picture.
    void LateUpdate() override;

private:
    engine::Ref<engine::Camera> _camera;
    engine::Ref<Controllers::InGameController> _inGame;
    engine::Color _ownBackground;
};

}  // namespace Game::Scripts::Behaviours
