#pragma once
// A rig: the bone transforms under a root bone, their rest pose, and the humanoid mapping. The bones are
// ordinary scene objects, so game code reads and parents to them like to any other object; the skinned
// meshes of the rig and the animator drive them.
//
// The bones are the root bone and all its descendants, depth first. A bone whose object is named like a
// humanoid bone ("Hips", "LeftUpperArm", ...) maps to it unless `humanoid` is off; `IsHuman` holds when
// every humanoid bone is mapped.
#include <array>
#include <string>
#include <vector>

#include "engine/animation/human_bones.h"
#include "engine/math/matrix4x4.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace engine {

class Skeleton final : public Component {
public:
    BUMPA_COMPONENT(Skeleton)

    void Configure(Archive& a) override;
    void Awake() override { Bind(); }

    /// The rig's root bone; for rigs made in code (binds again on next use).
    void SetRootBone(Transform* root, bool humanoid = true);
    /// Collects the bones and records their current local poses as the rest pose; runs once by itself.
    void Bind();
    bool IsBound() const { return bound_; }
    bool IsHuman();
    int BoneCount();
    Transform* Bone(int index);
    /// -1 when no bone has that object name.
    int BoneIndex(std::string_view name);
    /// -1 when the rig does not map the humanoid bone.
    int HumanBoneIndex(HumanBodyBones bone);
    Transform* HumanBone(HumanBodyBones bone);
    /// Index of the bone's parent among the bones, -1 for the root bone.
    int ParentIndex(int index) const { return parents_[index]; }
    Vector3 RestPosition(int index) const { return restPosition_[index]; }
    Quaternion RestRotation(int index) const { return restRotation_[index]; }
    Vector3 RestScale(int index) const { return restScale_[index]; }
    /// A bone's rest pose relative to this object (the rig's model space).
    const Matrix4x4& RestModelMatrix(int index) const { return restModel_[index]; }
    /// Joins the bone names: meshes built for one rig fit every rig with the same signature.
    const std::string& Signature();

    /// Model-space matrices of the current pose times the inverse rest matrices: what skinning needs.
    void ComputeSkinMatrices(std::vector<Matrix4x4>& out);
    /// Every bone back to its rest pose.
    void ResetToRestPose();

private:
    Matrix4x4 RootToModel() const;

    Ref<Transform> rootBone_;
    bool humanoid_ = true;
    bool bound_ = false;
    std::vector<Ref<Transform>> bones_;
    std::vector<int> parents_;
    std::vector<Vector3> restPosition_, restScale_;
    std::vector<Quaternion> restRotation_;
    std::vector<Matrix4x4> restModel_, inverseRest_;
    std::array<int, kHumanBoneCount> human_{};
    std::string signature_;
    std::vector<Matrix4x4> scratch_;
};

}  // namespace engine
