#pragma once
// Tween shortcuts for transforms, on the current tween manager. Every tween made here has the transform
// as its target (Kill(&transform) and the Do-Kill helpers below find it) and is linked to the
// transform's life: once the object is destroyed the tween is killed instead of writing to it.
#include <span>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/tween/tween.h"

namespace engine {

class Transform;

enum class RotateMode : uint8_t {
    Fast,           // the shortest turn to the end rotation
    FastBeyond360,  // interpolates the Euler angles, so 360 is a full turn
};

Tween DoMove(Transform& t, Vector3 end, float duration, bool snapping = false);
Tween DoLocalMove(Transform& t, Vector3 end, float duration, bool snapping = false);
/// Only the local x (y, z) changes; the other axes are left to others.
Tween DoLocalMoveX(Transform& t, float end, float duration, bool snapping = false);
Tween DoLocalMoveY(Transform& t, float end, float duration, bool snapping = false);
Tween DoLocalMoveZ(Transform& t, float end, float duration, bool snapping = false);

Tween DoRotate(Transform& t, Quaternion end, float duration);
Tween DoRotate(Transform& t, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween DoLocalRotate(Transform& t, Quaternion end, float duration);
Tween DoLocalRotate(Transform& t, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);

Tween DoScale(Transform& t, Vector3 end, float duration);
Tween DoScale(Transform& t, float end, float duration);

/// Punches and shakes work on the local position, rotation (degrees per axis) and scale.
Tween DoPunchPosition(Transform& t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween DoPunchRotation(Transform& t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween DoPunchScale(Transform& t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween DoShakePosition(Transform& t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                      bool snapping = false, bool fadeOut = true);
Tween DoShakeRotation(Transform& t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                      bool fadeOut = true);
Tween DoShakeScale(Transform& t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                   bool fadeOut = true);

/// Moves the world position from where it is through `waypoints` (see TweenManager::Path).
Tween DoPath(Transform& t, std::span<const Vector3> waypoints, float duration,
             PathType type = PathType::Linear, int resolution = 10);
Tween DoLocalPath(Transform& t, std::span<const Vector3> waypoints, float duration,
                  PathType type = PathType::Linear, int resolution = 10);

/// The by-target operations for a transform; each returns how many tweens it touched.
int DoKill(Transform& t, bool complete = false);
int DoComplete(Transform& t);
int DoRewind(Transform& t, bool includeDelay = true);

}  // namespace engine
