/*
 * Feeds a humanoid animator during its IK pass: the world poses of the targets and the current
 * weights go in first, then the active bone offsets are applied. Nothing is cached between passes,
 * so a weight or switch changed from outside shows at the next one. Start has to find the animator
 * before a pass can do anything.
 */
#include "game/bodies/poly_ik.h"

#include "engine/core/log.h"

namespace Game::Scripts::Bodies {

using engine::AvatarIKGoal;
using engine::AvatarIKHint;

void PolyIk::Configure(engine::Archive& a) {
    a.Field("rotationOffsets", rotationOffsets);
    a.Field("leftFootTarget", leftFootTarget).Field("rightFootTarget", rightFootTarget);
    a.Field("LeftHandTarget", LeftHandTarget).Field("rightHandTarget", rightHandTarget);
    a.Field("lookAtTarget", lookAtTarget);
    a.Field("leftFootPole", leftFootPole).Field("rightFootPole", rightFootPole);
    a.Field("LeftHandPole", LeftHandPole).Field("rightHandPole", rightHandPole);
    a.Field("rotationWeightLeftFoot", rotationWeightLeftFoot)
        .Field("rotationWeightRightFoot", rotationWeightRightFoot);
    a.Field("rotationWeightLeftHand", rotationWeightLeftHand)
        .Field("rotationWeightRightHand", rotationWeightRightHand);
    a.Field("lookAtWeight", lookAtWeight).Field("lookAtHeadWeight", lookAtHeadWeight);
    a.Field("LookAtEyesWeight", LookAtEyesWeight);
    a.Field("rightHandWeight", rightHandWeight).Field("leftHandWeight", leftHandWeight);
    a.Field("rightFootWeight", rightFootWeight).Field("leftFootWeight", leftFootWeight);
    a.Field("leftFootIk", leftFootIk).Field("lookAtIk", lookAtIk).Field("rightHandIk", rightHandIk);
    a.Field("leftHandIk", leftHandIk).Field("rightFootIk", rightFootIk);
}

void PolyIk::Start() {
    animator = GetComponent<engine::Animator>();
    if (!animator || !animator->IsHuman()) {
        SetEnabled(false);
        engine::Log::Info("The rig needs to be humanoid for this script to work");
    }
}

// A pass that comes before Start has found an animator does nothing.
void PolyIk::OnAnimatorIK(int /*layerIndex*/) {
    if (!animator) return;
    SetIkTargetsAndWeights();
    for (auto& offset : rotationOffsets)
        if (offset.active) OffsetSpine(offset.bone, offset.rotationOffset);
}

// Expects a live target, which SetIkTargetsAndWeights checks for. Position and rotation are
// weighted apart: with weight 0 and rotationWeight 0.5 the limb still takes on half of the
// target's turn without reaching for it.
void PolyIk::Limb(AvatarIKGoal goal, AvatarIKHint hint, engine::Transform* target, engine::Transform* pole,
                  float weight, float rotationWeight) {
    if (weight <= 0 && rotationWeight <= 0) return;  // nothing to reach for: skip the target's world pose
    animator->SetIKPositionWeight(goal, weight);
    animator->SetIKPosition(goal, target->Position());
    animator->SetIKRotation(goal, target->Rotation());
    animator->SetIKRotationWeight(goal, rotationWeight);
    // A limb without its pole still reaches; it just bends the way the animation bends it.
    if (pole) {
        animator->SetIKHintPosition(hint, pole->Position());
        // The hint shares the reach's weight, so the knee or elbow is drawn to its pole only as
        // far as the limb is drawn to its target.
        animator->SetIKHintPositionWeight(hint, weight);
    }
}

// Each limb is handled on its own: a target that is gone or a switch that is off leaves out that
// limb and no other.
void PolyIk::SetIkTargetsAndWeights() {
    if (auto* t = leftFootTarget.Get(); t && leftFootIk)
        Limb(AvatarIKGoal::LeftFoot, AvatarIKHint::LeftKnee, t, leftFootPole.Get(), leftFootWeight,
             rotationWeightLeftFoot);
    if (auto* t = rightFootTarget.Get(); t && rightFootIk)
        Limb(AvatarIKGoal::RightFoot, AvatarIKHint::RightKnee, t, rightFootPole.Get(), rightFootWeight,
             rotationWeightRightFoot);
    if (auto* t = LeftHandTarget.Get(); t && leftHandIk)
        Limb(AvatarIKGoal::LeftHand, AvatarIKHint::LeftElbow, t, LeftHandPole.Get(), leftHandWeight,
             rotationWeightLeftHand);
    if (auto* t = rightHandTarget.Get(); t && rightHandIk)
        Limb(AvatarIKGoal::RightHand, AvatarIKHint::RightElbow, t, rightHandPole.Get(), rightHandWeight,
             rotationWeightRightHand);
    if (auto* t = lookAtTarget.Get(); t && lookAtIk) {
        // Written even at zero, so that a look-at faded out from outside is passed on to the
        // animator as well.
        animator->SetLookAtWeight(lookAtWeight, 0, lookAtHeadWeight, LookAtEyesWeight, 0);
        // The head turns only with both weights; without them the target's world pose is not needed.
        if (lookAtWeight > 0 && lookAtHeadWeight > 0) animator->SetLookAtPosition(t->Position());
    }
}

// Public, so it checks the animator itself instead of relying on OnAnimatorIK. A bone the rig does
// not have is skipped.
void PolyIk::OffsetSpine(engine::HumanBodyBones bone, engine::Vector3 target) {
    if (!animator) return;
    engine::Transform* t = animator->GetBoneTransform(bone);
    if (!t) return;
    animator->SetBoneLocalRotation(bone, t->LocalRotation().Inverse() * engine::Quaternion::Euler(target));
}

}  // namespace Game::Scripts::Bodies
