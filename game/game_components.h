#pragma once

namespace Game::Scripts {

/// Registers every component class that the game's data files name: the engine's, the framework's and
/// the game's own. Call once before loading a scene or level.
void RegisterGameComponents();

}  // namespace Game::Scripts
