#pragma once
// A small humanoid rig made in code, for the animation tests.
#include <string>

#include "engine/animation/animator.h"
#include "engine/animation/skeleton.h"
#include "engine/scene/game_object.h"

namespace testing_support {

struct TestRig {
    engine::GameObject* root = nullptr;
    engine::Skeleton* skeleton = nullptr;
    engine::Animator* animator = nullptr;
};

/// Hips at 1 m; legs of two 0.4 m bones, arms of two 0.3 m bones. With `humanoid` false the head bone
/// is named "Top", so the rig misses a humanoid bone.
inline TestRig MakeTestRig(bool humanoid = true) {
    using engine::GameObject;
    using engine::Vector3;
    TestRig rig;
    rig.root = GameObject::Create("Rig");
    auto bone = [](const std::string& name, engine::Transform* parent, Vector3 local) {
        GameObject* o = GameObject::Create(name, parent);
        o->transform().SetLocalPosition(local);
        return &o->transform();
    };
    auto* hips = bone("Hips", &rig.root->transform(), {0, 1, 0});
    auto* spine = bone("Spine", hips, {0, 0.1f, 0});
    auto* chest = bone("Chest", spine, {0, 0.2f, 0});
    auto* neck = bone("Neck", chest, {0, 0.2f, 0});
    bone(humanoid ? "Head" : "Top", neck, {0, 0.1f, 0});
    for (float side : {-1.0f, 1.0f}) {
        std::string s = side < 0 ? "Left" : "Right";
        auto* upperArm = bone(s + "UpperArm", chest, {side * 0.2f, 0.15f, 0});
        auto* lowerArm = bone(s + "LowerArm", upperArm, {0, -0.3f, 0});
        bone(s + "Hand", lowerArm, {0, -0.3f, 0});
        auto* upperLeg = bone(s + "UpperLeg", hips, {side * 0.1f, 0, 0});
        auto* lowerLeg = bone(s + "LowerLeg", upperLeg, {0, -0.4f, 0.01f});
        bone(s + "Foot", lowerLeg, {0, -0.4f, 0});
    }
    rig.skeleton = rig.root->AddComponent<engine::Skeleton>();
    rig.skeleton->SetRootBone(hips);
    rig.animator = rig.root->AddComponent<engine::Animator>();
    return rig;
}

}  // namespace testing_support
