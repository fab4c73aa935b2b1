#pragma once

namespace Game::Scripts::Characters {

/// A character's state. Dead is never entered; an enemy adds SearchingTarget while it looks for a goal.
enum class CharState { SearchingTarget = 0, Waiting = 1, Moving = 2, Jumping = 3, Dead = 4, Eliminated = 5 };

}  // namespace Game::Scripts::Characters
