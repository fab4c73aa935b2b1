#pragma once
// The solvers of the IK pass, on bone transforms in world space.
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

class Transform;

/// The shortest rotation that turns direction `from` onto `to`.
Quaternion FromToRotation(Vector3 from, Vector3 to);

/// Bends a limb of two bones (upper, lower, with `end` at its tip) so that the tip reaches `goal`, or
/// points at it fully stretched when it is out of reach. `weight` 0 leaves the limb as it is, 1 reaches the
/// goal; the bend turns towards `hint` by `hintWeight` (when `hint` is given), and the tip turns towards
/// `goalRotation` by `rotationWeight`. The bones below `upper` are taken to be unscaled.
void SolveTwoBoneIk(Transform& upper, Transform& lower, Transform& end, Vector3 goal, float weight,
                    const Vector3* hint, float hintWeight, Quaternion goalRotation = {},
                    float rotationWeight = 0);

/// The same on world poses the caller already knows: `parentRotation` is the upper bone's parent's world
/// rotation, `upperPosition` the upper bone's world position, and the locals are the bones' own (positions
/// already scaled into world units). Writes the new local rotations.
struct TwoBoneChain {
    Quaternion parentRotation;
    Vector3 upperPosition;
    Quaternion upperLocal, lowerLocal, endLocal;
    Vector3 lowerOffset, endOffset;
};
void SolveTwoBoneIk(TwoBoneChain& chain, Vector3 goal, float weight, const Vector3* hint, float hintWeight,
                    Quaternion goalRotation, float rotationWeight);

/// Turns `bone` so that its forward looks towards `target`, by `weight` (0..1).
void TurnTowards(Transform& bone, Vector3 target, float weight);

}  // namespace engine
