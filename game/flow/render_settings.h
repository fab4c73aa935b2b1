#pragma once
// What the renderer draws behind the level: the loaded level sets its sky here.
#include "engine/math/color.h"

namespace Game::Scripts {

struct RenderSettings {
    static inline engine::Color Skybox{0.55f, 0.75f, 0.95f, 1.0f};
};

}  // namespace Game::Scripts
