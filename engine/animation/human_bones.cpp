/*
 * Translates humanoid bones to and from their data-file names through one table indexed by the
 * enum value.
 */
#include "engine/animation/human_bones.h"

#include <array>

namespace engine {

namespace {
// Order must match HumanBodyBones: LeftUpperArm has value 5 and so reads kNames[5].
constexpr std::array<std::string_view, kHumanBoneCount> kNames = {
    "Hips",         "Spine",    "Chest",         "Neck",          "Head",      "LeftUpperArm",
    "LeftLowerArm", "LeftHand", "RightUpperArm", "RightLowerArm", "RightHand", "LeftUpperLeg",
    "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg", "RightFoot",
};
}  // namespace

std::string_view HumanBoneName(HumanBodyBones bone) {
    int i = static_cast<int>(bone);
    // LastBone equals the count, so it yields an empty name like other out-of-range values.
    return i >= 0 && i < kHumanBoneCount ? kNames[i] : std::string_view{};
}

std::optional<HumanBodyBones> HumanBoneFromName(std::string_view name) {
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (kNames[i] == name) return static_cast<HumanBodyBones>(i);
    return std::nullopt;
}

}  // namespace engine
