#pragma once

namespace Game::Scripts::Models {

/// The parts of an enemy's look that are chosen per enemy.
enum class EnemyParts { Hair = 0, Top = 1, Bottom = 2 };

}  // namespace Game::Scripts::Models
