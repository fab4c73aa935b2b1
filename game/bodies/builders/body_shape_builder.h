#pragma once
// Builds the rounded, low-poly skinned meshes of the bodies from simple solids fitted to a rig's rest pose:
// ellipsoids and tapered capsules, weighted to the nearest bones, with blend shapes that grow or move
// chosen solids.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/animation/human_bones.h"
#include "engine/animation/skeleton.h"
#include "engine/animation/skinned_mesh.h"

namespace Game::Scripts::Bodies {

class BodyShapeBuilder {
public:
    /// Vertices [first, last) of one solid.
    struct Range {
        uint32_t first = 0, last = 0;
    };
    /// A bone and the segment of it that vertices are weighted by.
    struct BoneSegment {
        int bone = -1;
        engine::Vector3 a, b;
    };

    explicit BodyShapeBuilder(engine::Skeleton& skeleton) : skeleton_(skeleton) {}

    /// A bone's rest position in the rig's model space (the origin when the rig has no such bone).
    engine::Vector3 Joint(engine::HumanBodyBones bone) const;
    engine::Vector3 Joint(std::string_view boneName) const;
    int Bone(engine::HumanBodyBones bone) const { return skeleton_.HumanBoneIndex(bone); }
    int Bone(std::string_view name) const { return skeleton_.BoneIndex(name); }
    /// The segment from one joint to the next; for a bone at the end of a chain, one of `length` along `dir`.
    BoneSegment Segment(engine::HumanBodyBones from, engine::HumanBodyBones to) const;
    BoneSegment Segment(engine::HumanBodyBones bone, engine::Vector3 dir, float length) const;
    BoneSegment Segment(std::string_view boneName) const;

    /// An ellipsoid; triangles whose centre direction (on the unit sphere) `cut` accepts are left out.
    Range Ellipsoid(engine::Vector3 center, engine::Vector3 radii, int rings = 10, int segments = 16,
                    const std::function<bool(engine::Vector3)>& cut = {});
    /// A capsule from `a` to `b` whose radius goes from `ra` to `rb`, with round ends.
    Range Tube(engine::Vector3 a, engine::Vector3 b, float ra, float rb, int segments = 12);

    /// Weights every vertex of the range by its distance to the segments (the nearest four count).
    void Bind(Range r, std::initializer_list<BoneSegment> segments);
    /// Every vertex of the range on one bone.
    void Bind(Range r, int bone);

    /// A new blend shape (after all solids are made); returns its index.
    int AddShape(std::string name);
    /// At weight 100 the range is scaled by `factor` about `anchor`.
    void ScaleAbout(int shape, Range r, engine::Vector3 anchor, float factor);
    /// At weight 100 the range is moved by `offset`.
    void Move(int shape, Range r, engine::Vector3 offset);
    /// At weight 100 each vertex of the range is where `to` takes it (given its rest position).
    void Warp(int shape, Range r, const std::function<engine::Vector3(engine::Vector3)>& to);

    /// Every vertex made so far.
    Range All() const { return {0, uint32_t(out_.mesh.vertices.size())}; }
    engine::SkinnedMesh Finish();

private:
    engine::Skeleton& skeleton_;
    engine::SkinnedMesh out_;
};

}  // namespace Game::Scripts::Bodies
