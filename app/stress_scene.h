#pragma once
// The yardstick scene of a full match: 100 characters of the shipped looks and 500 items on one wide
// platform, under a camera and a sun, without the game around it: the render benchmarks draw it.
#include <string>

namespace engine {
class Scene;
}

namespace app {

struct StressSceneOptions {
    int characters = 100;
    int items = 500;
    /// Items eaten and put back somewhere else each frame; characters walk their circles when true.
    int respawnsPerFrame = 5;
    bool moving = true;
};

inline constexpr const char* kStressLevelName = "Stress";

/// Builds the scene into the live scene (camera, sun, ground, characters, items). Templates come from
/// the assets folder; the game's components must be registered first.
void BuildStressScene(engine::Scene& scene, const StressSceneOptions& options = {});

}  // namespace app
