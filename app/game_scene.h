#pragma once
// The game as the executable starts it: the start-up hooks that run before the first scene, then the
// game scene. The headless loop, the window and the benchmarks all start it this way.
namespace engine {
class Runtime;
}

namespace app {

void StartGameScene(engine::Runtime& runtime);

}  // namespace app
