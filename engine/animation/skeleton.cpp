/*
 * Flattens the transforms under a root bone into parallel arrays and derives skinning matrices
 * from them. Binding happens lazily: the queries call Bind first, which records the bones, their
 * rest pose, the humanoid mapping and the signature once. One index addresses the same bone in all
 * those arrays, and a parent's index is lower than its children's. ComputeSkinMatrices then reads
 * the live transforms and compares them with the recorded rest pose.
 */
#include "engine/animation/skeleton.h"

#include "engine/scene/game_object.h"

namespace engine {

void Skeleton::Configure(Archive& a) {
    a.Field("rootBone", rootBone_).Field("humanoid", humanoid_);
}

void Skeleton::SetRootBone(Transform* root, bool humanoid) {
    rootBone_ = root;
    humanoid_ = humanoid;
    // Bind appends to these containers, so they must be emptied before it runs again. The humanoid
    // map is refilled and the rest matrices are overwritten there.
    bound_ = false;
    bones_.clear(), parents_.clear(), restPosition_.clear(), restRotation_.clear(), restScale_.clear();
    signature_.clear();
}

void Skeleton::Bind() {
    if (bound_) return;
    // Set before the root is checked, so a rig without a root counts as bound, with no bones,
    // until SetRootBone clears the flag.
    bound_ = true;
    // Zero is a valid bone index (the root), so unmapped slots need -1.
    human_.fill(-1);
    Transform* root = rootBone_.Get();
    if (!root) return;
    // Depth first keeps every parent before its children, so poses compose in one pass.
    std::vector<std::pair<Transform*, int>> stack{{root, -1}};
    while (!stack.empty()) {
        auto [t, parent] = stack.back();
        stack.pop_back();
        int index = int(bones_.size());
        bones_.push_back(t);
        parents_.push_back(parent);
        restPosition_.push_back(t->LocalPosition());
        restRotation_.push_back(t->LocalRotation());
        restScale_.push_back(t->LocalScale());
        // With duplicate names the first bone in depth-first order keeps the mapping.
        if (humanoid_)
            if (auto h = HumanBoneFromName(t->Name()); h && human_[int(*h)] < 0) human_[int(*h)] = index;
        if (!signature_.empty()) signature_ += '|';
        signature_ += t->Name();
        // The stack pops the last entry first, so pushing children in reverse visits them in
        // order. Hips with children Spine and LeftUpperLeg gives the signature
        // "Hips|Spine|LeftUpperLeg".
        for (int c = t->ChildCount() - 1; c >= 0; --c) stack.push_back({t->GetChild(c), index});
    }
    Matrix4x4 rootToModel = RootToModel();
    restModel_.resize(bones_.size());
    inverseRest_.resize(bones_.size());
    for (size_t i = 0; i < bones_.size(); ++i) {
        Matrix4x4 local = Matrix4x4::TRS(restPosition_[i], restRotation_[i], restScale_[i]);
        restModel_[i] = parents_[i] < 0 ? rootToModel * local : restModel_[parents_[i]] * local;
        // Inverted once here because skinning needs it for each bone on every call.
        inverseRest_[i] = restModel_[i].Inverse();
    }
}

Matrix4x4 Skeleton::RootToModel() const {
    // The root bone may sit below intermediate objects; their poses count as part of the model.
    Matrix4x4 m;
    Transform* root = rootBone_.Get();
    if (!root) return m;
    // Walks outwards, putting each parent's matrix on the left. It stops before this object, whose
    // own pose is therefore left out of model space.
    for (Transform* p = root->Parent(); p && p != &transform(); p = p->Parent())
        m = Matrix4x4::TRS(p->LocalPosition(), p->LocalRotation(), p->LocalScale()) * m;
    return m;
}

bool Skeleton::IsHuman() {
    Bind();
    if (!humanoid_) return false;
    for (int i : human_)
        if (i < 0) return false;
    return true;
}

int Skeleton::BoneCount() {
    Bind();
    return int(bones_.size());
}

Transform* Skeleton::Bone(int index) {
    Bind();
    return index >= 0 && index < int(bones_.size()) ? bones_[index].Get() : nullptr;
}

int Skeleton::BoneIndex(std::string_view name) {
    Bind();
    // A linear search; among equal names the lowest index wins, and bones whose object is gone are
    // skipped.
    for (size_t i = 0; i < bones_.size(); ++i)
        if (Transform* t = bones_[i].Get(); t && t->Name() == name) return int(i);
    return -1;
}

int Skeleton::HumanBoneIndex(HumanBodyBones bone) {
    Bind();
    int i = int(bone);
    return i >= 0 && i < kHumanBoneCount ? human_[i] : -1;
}

Transform* Skeleton::HumanBone(HumanBodyBones bone) {
    // An unmapped bone arrives as index -1, which Bone turns into null.
    return Bone(HumanBoneIndex(bone));
}

const std::string& Skeleton::Signature() {
    Bind();
    return signature_;
}

void Skeleton::ComputeSkinMatrices(std::vector<Matrix4x4>& out) {
    Bind();
    size_t n = bones_.size();
    scratch_.resize(n);
    out.resize(n);
    // Taken afresh on each call, so movement of the objects between this one and the root bone
    // shows in the skin.
    Matrix4x4 rootToModel = n ? RootToModel() : Matrix4x4{};
    for (size_t i = 0; i < n; ++i) {
        Transform* t = bones_[i].Get();
        // A bone whose object is gone falls back to its rest local pose, so the bones below it
        // still have a parent matrix to build on.
        Matrix4x4 local = t ? Matrix4x4::TRS(t->LocalPosition(), t->LocalRotation(), t->LocalScale())
                            : Matrix4x4::TRS(restPosition_[i], restRotation_[i], restScale_[i]);
        scratch_[i] = parents_[i] < 0 ? rootToModel * local : scratch_[parents_[i]] * local;
        // The inverse rest matrix brings a vertex into the bone's space and the current matrix
        // takes it back out. A bone still at rest gives the identity, up to rounding.
        out[i] = scratch_[i] * inverseRest_[i];
    }
}

void Skeleton::ResetToRestPose() {
    Bind();
    for (size_t i = 0; i < bones_.size(); ++i)
        if (Transform* t = bones_[i].Get()) {
            t->SetLocalPosition(restPosition_[i]);
            t->SetLocalRotation(restRotation_[i]);
            t->SetLocalScale(restScale_[i]);
        }
}

}  // namespace engine
