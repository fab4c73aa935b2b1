#pragma once
// The humanoid mapping shared by skeletons, clips and the IK pass: the bones every humanoid rig has.
#include <optional>
#include <string_view>

#include "engine/scene/archive.h"

namespace engine {

enum class HumanBodyBones : int {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    LastBone,
};

constexpr int kHumanBoneCount = static_cast<int>(HumanBodyBones::LastBone);

/// "Hips", "LeftUpperArm", ...: the bone's name in data files.
std::string_view HumanBoneName(HumanBodyBones bone);
std::optional<HumanBodyBones> HumanBoneFromName(std::string_view name);

/// The limb ends the IK pass can move, and the joints that bend them.
enum class AvatarIKGoal : int { LeftFoot, RightFoot, LeftHand, RightHand };
enum class AvatarIKHint : int { LeftKnee, RightKnee, LeftElbow, RightElbow };

/// A humanoid bone in a data file: its name ("LeftUpperArm").
template <>
struct FieldCodec<HumanBodyBones> {
    static nlohmann::json Write(const HumanBodyBones& v, Archive&) { return std::string(HumanBoneName(v)); }
    static bool Read(const nlohmann::json& j, HumanBodyBones& v, Archive&, std::string& e) {
        auto bone = j.is_string() ? HumanBoneFromName(j.get<std::string>()) : std::nullopt;
        if (!bone)
            return e = "expected a humanoid bone name (Hips, Spine, Chest, Neck, Head, LeftUpperArm, ...)",
                   false;
        v = *bone;
        return true;
    }
};

}  // namespace engine
