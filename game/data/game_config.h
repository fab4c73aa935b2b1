#pragma once

namespace Game::Scripts {

struct GameConfig {
    /// The highest body upgrade level; bodies clamp theirs to 0 … MaxUpgradeLevel.
    static constexpr int MaxUpgradeLevel = 4;
};

}  // namespace Game::Scripts
