#pragma once
// Drives the animator's IK pass on a humanoid rig: two feet and two hands reaching for their targets with
// knee and elbow hints, a look-at, and fixed turns of chosen bones. Every weight is written from outside
// (the girl body's limb tweens) and read in each pass.
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/human_bones.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Game::Scripts::Bodies {

class PolyIk final : public engine::Component, public engine::AnimatorIkReceiver {
public:
    BUMPA_COMPONENT(PolyIk)

    struct HumanBoneOffset {
        engine::HumanBodyBones bone = engine::HumanBodyBones::Spine;
        engine::Vector3 rotationOffset;  // Euler degrees
        bool active = true;
        void Configure(engine::Archive& a) {
            a.Field("bone", bone).Field("rotationOffset", rotationOffset).Field("active", active);
        }
    };

    void Configure(engine::Archive& a) override;
    void Start() override;
    void OnAnimatorIK(int layerIndex) override;
    /// The bone's local rotation for this pass: the inverse of its animated one, then `target` (Euler).
    void OffsetSpine(engine::HumanBodyBones bone, engine::Vector3 target);

    std::vector<HumanBoneOffset> rotationOffsets;
    engine::Ref<engine::Transform> leftFootTarget, rightFootTarget, LeftHandTarget, rightHandTarget;
    engine::Ref<engine::Transform> lookAtTarget;
    engine::Ref<engine::Transform> leftFootPole, rightFootPole, LeftHandPole, rightHandPole;
    float rotationWeightLeftFoot = 0, rotationWeightRightFoot = 0;
    float rotationWeightLeftHand = 0, rotationWeightRightHand = 0;
    float lookAtWeight = 0, lookAtHeadWeight = 0, LookAtEyesWeight = 0;
    float rightHandWeight = 0, leftHandWeight = 0, rightFootWeight = 0, leftFootWeight = 0;
    bool leftFootIk = true, lookAtIk = true, rightHandIk = true, leftHandIk = true, rightFootIk = true;
    engine::Ref<engine::Animator> animator;

private:
    void SetIkTargetsAndWeights();
    void Limb(engine::AvatarIKGoal goal, engine::AvatarIKHint hint, engine::Transform* target,
              engine::Transform* pole, float weight, float rotationWeight);
};

}  // namespace Game::Scripts::Bodies
