/*
 * Looks up the scene's first active directional light, or null without a runtime.
 */
#include "engine/render/directional_light.h"

#include "engine/app/runtime.h"

namespace engine {

DirectionalLight* DirectionalLight::main() {
    if (!Runtime::Exists()) return nullptr;
    return Runtime::Current().scene().FindFirstActive<DirectionalLight>();
}

}  // namespace engine
