#pragma once
// The bodies' meshes, made by code: registered by name ("Gigi/Body", "Ken/Shirt", ...) with the skinned-mesh
// library, and built to fit the rig of the template that first shows them.

namespace Game::Scripts::Bodies {

/// Registers every body mesh builder; safe to call more than once.
void RegisterBodyModels();

/// Blend shapes of the girl's meshes that the game drives.
inline constexpr int kGigiBodyButtShape = 13;
inline constexpr int kGigiClothButtShape = 4;

}  // namespace Game::Scripts::Bodies
