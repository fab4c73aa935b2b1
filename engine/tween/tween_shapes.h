#pragma once
// Internal: the precomputed shapes of shakes, punches and paths.
#include <vector>

#include "engine/math/vector.h"
#include "engine/tween/tween_slot.h"

namespace engine::tween_detail {

/// Offsets from the start value, one per swing, first and last zero. `dims` is 1, 2 or 3.
void BuildShakeOffsets(std::vector<Vector3>& out, float duration, Vector3 strength, int vibrato,
                       float randomness, bool fadeOut, int dims);
void BuildPunchOffsets(std::vector<Vector3>& out, float duration, Vector3 punch, int vibrato,
                       float elasticity);
/// The offset at eased progress e, between the swings.
Vector3 ShakeOffsetAt(const std::vector<Vector3>& offsets, float e);

/// Fills the samples and lengths of a path from `origin` through the extra's waypoints.
void BuildPath(TweenExtra& x, Vector3 origin, bool relative);
/// The point at eased progress e along the path at constant speed, and the direction of travel there.
Vector3 PathPointAt(const TweenExtra& x, float e, Vector3& direction);

}  // namespace engine::tween_detail
