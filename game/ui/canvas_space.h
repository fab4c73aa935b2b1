#pragma once
// Positions across an interface hierarchy. An element's anchored position counts from its own anchors
// inside its parent, so "the same place as that other element" is worked out on screen and brought back
// into the mover's parent.
#include "engine/math/vector.h"
#include "engine/ui/rect_transform.h"

namespace Game::Scripts::UI {

/// The anchored position that puts `mover`'s pivot on `target`'s pivot as drawn now; the mover's own
/// anchored position when either has no usable layout.
engine::Vector2 AnchoredPositionOver(const engine::RectTransform& mover, const engine::Transform& target);
/// The anchored position that puts `mover`'s pivot on the screen point `screen` (pixels, origin bottom-left);
/// the mover's own anchored position when its parent has no usable layout.
engine::Vector2 AnchoredPositionAt(const engine::RectTransform& mover, engine::Vector2 screen);

}  // namespace Game::Scripts::UI
