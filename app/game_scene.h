#pragma once
// The game as the executable starts it: the start-up hooks that run before the first scene, then the
// game scene. The headless loop, the window and the benchmarks all start it this way.
#include <filesystem>

namespace engine {
class Runtime;
}

namespace app {

/// The game, its levels' navigation meshes read from their bakes when these match.
void StartGameScene(engine::Runtime& runtime);
/// The game building every navigation mesh and writing its bake to `folder`.
void StartGameSceneBakingTo(engine::Runtime& runtime, const std::filesystem::path& folder);

}  // namespace app
