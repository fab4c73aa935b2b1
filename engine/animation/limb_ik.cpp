/*
 * Poses limbs and single bones by computing world rotations and storing them back as local ones.
 * The Transform form of the limb solver copies its bones into a TwoBoneChain, runs the chain form
 * and writes the three local rotations back. The chain form bends the middle joint, swings the
 * whole limb at the target, twists it towards the hint and finally turns the tip. Each step builds
 * on the rotations left by the one before, so their order matters.
 */
#include "engine/animation/limb_ik.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/transform.h"

namespace engine {

namespace {
constexpr float kEpsilon = 1e-5f;

Vector3 AnyPerpendicular(Vector3 v) {
    // Crossing with a nearly parallel axis would give almost nothing to normalize, so a unit
    // vector close to the x axis is crossed with Up instead of Right.
    Vector3 axis = std::abs(v.x) < 0.9f ? Vector3::Right() : Vector3::Up();
    return Vector3::Cross(v, axis).Normalized();
}

void TurnWorld(Transform& t, Quaternion q) {
    t.SetRotation(q * t.Rotation());
}
}  // namespace

Quaternion FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.Normalized(), b = to.Normalized();
    if (a.SqrMagnitude() < kEpsilon || b.SqrMagnitude() < kEpsilon) return Quaternion::Identity();
    float dot = Vector3::Dot(a, b);
    // For opposite directions both the cross product and 1 + dot vanish, leaving nothing to
    // normalize. Any perpendicular axis serves for the half turn.
    if (dot < -1 + 1e-6f) return Quaternion::AngleAxis(180, AnyPerpendicular(a));
    // The half-way quaternion (axis times sin, cos of half the angle) without any trigonometry.
    Vector3 axis = Vector3::Cross(a, b);
    // For perpendicular unit vectors the axis has length 1 and w is 1; normalizing makes both
    // about 0.707, which is a 90 degree turn.
    return Quaternion{axis.x, axis.y, axis.z, 1 + dot}.Normalized();
}

void SolveTwoBoneIk(Transform& upper, Transform& lower, Transform& end, Vector3 goal, float weight,
                    const Vector3* hint, float hintWeight, Quaternion goalRotation, float rotationWeight) {
    Transform* parent = upper.Parent();
    Quaternion parentRot = parent ? parent->Rotation() : Quaternion::Identity();
    // The offsets are plain local positions, which equal world lengths only while the bones above
    // them are unscaled.
    TwoBoneChain chain{
        parentRot,           upper.Position(),      upper.LocalRotation(), lower.LocalRotation(),
        end.LocalRotation(), lower.LocalPosition(), end.LocalPosition()};
    SolveTwoBoneIk(chain, goal, weight, hint, hintWeight, goalRotation, rotationWeight);
    upper.SetLocalRotation(chain.upperLocal);
    lower.SetLocalRotation(chain.lowerLocal);
    end.SetLocalRotation(chain.endLocal);
}

// Rebuilds the world pose from the chain's locals, solves there, and converts back at the end.
// With both weights at zero or below, the chain is left untouched.
void SolveTwoBoneIk(TwoBoneChain& chain, Vector3 goal, float weight, const Vector3* hint, float hintWeight,
                    Quaternion goalRotation, float rotationWeight) {
    weight = std::clamp(weight, 0.0f, 1.0f);
    rotationWeight = std::clamp(rotationWeight, 0.0f, 1.0f);
    if (weight <= 0 && rotationWeight <= 0) return;
    Quaternion parentRot = chain.parentRotation;
    Vector3 a = chain.upperPosition;
    Quaternion qu = parentRot * chain.upperLocal;
    Vector3 lowerLocal = chain.lowerOffset, endLocal = chain.endOffset;
    Quaternion ql = qu * chain.lowerLocal;
    Vector3 b = a + qu * lowerLocal;
    Vector3 c = b + ql * endLocal;
    float l1 = lowerLocal.Magnitude(), l2 = endLocal.Magnitude();
    // A bone without length would put zero in the divisor of the cosine formula. The tip rotation
    // below still runs in that case.
    if (weight > 0 && l1 > kEpsilon && l2 > kEpsilon) {
        // The weight moves the target rather than blending rotations: 0.5 solves fully for the
        // point midway between the current tip and the goal.
        Vector3 target = Vector3::LerpUnclamped(c, goal, weight);
        // 1. The knee or elbow angle that puts the tip at the target's distance (law of cosines).
        float reach = std::clamp((target - a).Magnitude(), std::abs(l1 - l2) + 1e-4f, l1 + l2 - 1e-4f);
        // With both bones of length 1 and a reach of 1.414, the cosine is 0 and the joint opens to
        // 90 degrees. A reach near 2 gives almost -1, a nearly straight limb.
        float cosMid = std::clamp((l1 * l1 + l2 * l2 - reach * reach) / (2 * l1 * l2), -1.0f, 1.0f);
        float mid = std::acos(cosMid);
        // u points from the joint back to the limb's root and v is the side the lower bone already
        // leans to, so the limb keeps its present bending plane.
        Vector3 u = (a - b).Normalized();
        Vector3 v = Vector3::ProjectOnPlane(c - b, u).Normalized();
        if (v.SqrMagnitude() < kEpsilon) {
            // A straight limb has no bending plane of its own: bend towards the hint.
            if (hint) v = Vector3::ProjectOnPlane(*hint - b, u).Normalized();
            // Reached without a hint, or with one lying on the limb's own line.
            if (v.SqrMagnitude() < kEpsilon) v = AnyPerpendicular(u);
        }
        Vector3 wanted = u * std::cos(mid) + v * std::sin(mid);
        ql = FromToRotation(c - b, wanted) * ql;
        // The aim below starts from the bent tip, so the tip has to be recomputed first.
        c = b + ql * endLocal;
        // 2. The whole limb aims its tip at the target.
        Quaternion aim = FromToRotation(c - a, target - a);
        // 3. Twist about the limb's axis so the bend faces the hint.
        if (hint && hintWeight > 0) {
            Vector3 axis = (target - a).Normalized();
            Vector3 from = Vector3::ProjectOnPlane(aim * (b - a), axis);
            Vector3 to = Vector3::ProjectOnPlane(*hint - a, axis);
            if (from.SqrMagnitude() > kEpsilon && to.SqrMagnitude() > kEpsilon) {
                // The hint's pull is capped by the goal weight, so a limb at weight 0.3 twists by
                // at most 0.3 even with a hint weight of 1.
                float w = std::min(std::clamp(hintWeight, 0.0f, 1.0f), weight);
                aim = Quaternion::Slerp(Quaternion::Identity(), FromToRotation(from, to), w) * aim;
            }
        }
        Quaternion quNew = aim * qu;
        ql = aim * ql;
        // The aim turned both bones rigidly in world space. The lower local must be taken against
        // the new upper rotation, otherwise the aim would be applied twice.
        chain.upperLocal = (parentRot.Inverse() * quNew).Normalized();
        chain.lowerLocal = (quNew.Inverse() * ql).Normalized();
    }
    if (rotationWeight > 0) {
        // Blending starts from the rotation the solved limb has carried the tip to. At zero
        // rotation weight the tip keeps its local rotation and simply follows.
        Quaternion qe = ql * chain.endLocal;
        chain.endLocal = (ql.Inverse() * Quaternion::Slerp(qe, goalRotation, rotationWeight)).Normalized();
    }
}

void TurnTowards(Transform& bone, Vector3 target, float weight) {
    weight = std::clamp(weight, 0.0f, 1.0f);
    if (weight <= 0) return;
    Vector3 dir = target - bone.Position();
    // Closer than about 0.003 units the direction means too little to turn by.
    if (dir.SqrMagnitude() < kEpsilon) return;
    Quaternion q = FromToRotation(bone.Forward(), dir);
    // Slerping from identity takes a share of the turn: a target 90 degrees away at weight 0.5
    // turns the bone by 45.
    TurnWorld(bone, Quaternion::Slerp(Quaternion::Identity(), q, weight));
}

}  // namespace engine
