/*
 * Builds a skinned mesh piece by piece in `out_`. Ellipsoid and Tube append geometry and return
 * the half-open range of vertices they added; Bind, ScaleAbout, Move and Warp then work on such a
 * range. Joints come from the skeleton's rest pose, so pieces placed by them fit the rig. A blend
 * shape covers only the vertices present when AddShape runs, so the geometry it edits must come
 * first. Finish moves the result out and is the last call.
 */
#include "game/bodies/builders/body_shape_builder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Game::Scripts::Bodies {

using engine::Vector3;

namespace {
constexpr float kPi = 3.14159265f;

// Clamping `t` measures points beyond an end to that end; a segment without length acts as a
// point.
float DistanceToSegment(Vector3 p, Vector3 a, Vector3 b) {
    Vector3 ab = b - a;
    float len2 = ab.SqrMagnitude();
    float t = len2 > 1e-8f ? std::clamp(Vector3::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return (p - (a + ab * t)).Magnitude();
}

// Two directions perpendicular to `d` and to each other.
void Basis(Vector3 d, Vector3& u, Vector3& w) {
    // A nearly vertical `d` would make the cross product with up almost zero, so forward replaces
    // it.
    Vector3 ref = std::abs(d.y) < 0.9f ? Vector3::Up() : Vector3::Forward();
    u = Vector3::Cross(ref, d).Normalized();
    w = Vector3::Cross(d, u).Normalized();
}
}  // namespace

// A bone the skeleton lacks gives the origin, not an error.
Vector3 BodyShapeBuilder::Joint(engine::HumanBodyBones bone) const {
    int i = skeleton_.HumanBoneIndex(bone);
    return i < 0 ? Vector3{} : skeleton_.RestModelMatrix(i).MultiplyPoint({});
}

Vector3 BodyShapeBuilder::Joint(std::string_view boneName) const {
    int i = skeleton_.BoneIndex(boneName);
    return i < 0 ? Vector3{} : skeleton_.RestModelMatrix(i).MultiplyPoint({});
}

// The `from` bone owns the whole segment; `to` only marks where it ends.
BodyShapeBuilder::BoneSegment BodyShapeBuilder::Segment(engine::HumanBodyBones from,
                                                        engine::HumanBodyBones to) const {
    return {Bone(from), Joint(from), Joint(to)};
}

BodyShapeBuilder::BoneSegment BodyShapeBuilder::Segment(engine::HumanBodyBones bone, Vector3 dir,
                                                        float length) const {
    return {Bone(bone), Joint(bone), Joint(bone) + dir.Normalized() * length};
}

// Both ends coincide, so Bind weighs this bone by distance to its joint alone.
BodyShapeBuilder::BoneSegment BodyShapeBuilder::Segment(std::string_view boneName) const {
    return {Bone(boneName), Joint(boneName), Joint(boneName)};
}

// Needs at least one ring and one segment, and non-zero radii, since all of them divide. Each ring
// repeats its first vertex at the end to close the seam: 2 rings and 4 segments give 3 rows of 5,
// 15 vertices.
BodyShapeBuilder::Range BodyShapeBuilder::Ellipsoid(Vector3 center, Vector3 radii, int rings, int segments,
                                                    const std::function<bool(Vector3)>& cut) {
    engine::Mesh& m = out_.mesh;
    uint32_t base = uint32_t(m.vertices.size());
    // Unit directions before scaling, kept because `cut` judges a quad by its direction from the
    // centre, whatever the radii.
    std::vector<Vector3> dirs;
    for (int r = 0; r <= rings; ++r) {
        float phi = kPi * float(r) / float(rings) - kPi / 2;  // bottom to top
        for (int s = 0; s <= segments; ++s) {
            float theta = 2 * kPi * float(s) / float(segments);
            Vector3 d{std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta)};
            dirs.push_back(d);
            m.vertices.push_back(center + Vector3::Scale(d, radii));
            // Dividing by the radii keeps normals square to a stretched surface: with radii (2, 1,
            // 1), the direction (0.71, 0.71, 0) gets the normal (0.45, 0.89, 0).
            m.normals.push_back(Vector3{d.x / radii.x, d.y / radii.y, d.z / radii.z}.Normalized());
        }
    }
    uint32_t row = uint32_t(segments + 1);
    for (uint32_t r = 0; r < uint32_t(rings); ++r)
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
            // Whole quads are cut, so an edge along a ring stays straight.
            if (cut && cut((dirs[a] + dirs[b] + dirs[c] + dirs[d]).Normalized())) continue;
            m.indices.insert(m.indices.end(), {base + a, base + c, base + b, base + b, base + c, base + d});
        }
    // Vertices of cut quads stay in the mesh and in the range.
    return {base, uint32_t(m.vertices.size())};
}

// Sweeps a profile of 12 rings (5 for each cap, 2 between) around the axis, so 8 segments give 12
// * 9 = 108 vertices. The caps reach beyond `a` and `b` by their radii.
BodyShapeBuilder::Range BodyShapeBuilder::Tube(Vector3 a, Vector3 b, float ra, float rb, int segments) {
    engine::Mesh& m = out_.mesh;
    uint32_t base = uint32_t(m.vertices.size());
    Vector3 axis = b - a;
    float length = axis.Magnitude();
    Vector3 d = length > 1e-6f ? axis / length : Vector3::Up();
    Vector3 u, w;
    Basis(d, u, w);
    // Position and normal of a ring, each split into a part along the axis from `a` and a part
    // away from it.
    struct Ring {
        float along, radius;
        float nAlong, nRadial;
    };
    std::vector<Ring> profile;
    constexpr int kCap = 4;
    for (int k = 0; k <= kCap; ++k) {  // round start: from the pole to the equator
        float t = kPi / 2 * (1 - float(k) / kCap);
        profile.push_back({-ra * std::sin(t), ra * std::cos(t), -std::sin(t), std::cos(t)});
    }
    // Only the inner rings are added, at 1/3 and 2/3 of the length; the cap equators already
    // supply both ends.
    constexpr int kBody = 3;
    for (int k = 1; k < kBody; ++k) {
        float f = float(k) / kBody;
        profile.push_back({length * f, ra + (rb - ra) * f, 0, 1});
    }
    for (int k = 0; k <= kCap; ++k) {  // round end
        float t = kPi / 2 * float(k) / kCap;
        profile.push_back({length + rb * std::sin(t), rb * std::cos(t), std::sin(t), std::cos(t)});
    }
    for (auto& p : profile)
        for (int s = 0; s <= segments; ++s) {
            float theta = 2 * kPi * float(s) / float(segments);
            Vector3 radial = u * std::cos(theta) + w * std::sin(theta);
            m.vertices.push_back(a + d * p.along + radial * p.radius);
            m.normals.push_back((radial * p.nRadial + d * p.nAlong).Normalized());
        }
    uint32_t row = uint32_t(segments + 1);
    for (uint32_t r = 0; r + 1 < profile.size(); ++r)
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            uint32_t i0 = base + r * row + s, i1 = i0 + 1, i2 = i0 + row, i3 = i2 + 1;
            m.indices.insert(m.indices.end(), {i0, i2, i1, i1, i2, i3});
        }
    return {base, uint32_t(m.vertices.size())};
}

// Weights fall with about the fourth power of distance: bones 0.1 and 0.2 away get roughly 94% and
// 6%. The small constant keeps a vertex lying on a segment from dividing by zero.
void BodyShapeBuilder::Bind(Range r, std::initializer_list<BoneSegment> segments) {
    out_.weights.resize(out_.mesh.vertices.size());
    for (uint32_t i = r.first; i < r.last; ++i) {
        std::vector<std::pair<float, int>> near;
        for (auto& s : segments) {
            // A missing bone drops out and the others share its weight; with none left the vertex
            // keeps default weights.
            if (s.bone < 0) continue;
            float dist = DistanceToSegment(out_.mesh.vertices[i], s.a, s.b);
            float w = 1.0f / std::pow(dist * dist + 1e-4f, 2.0f);
            near.push_back({w, s.bone});
        }
        std::sort(near.begin(), near.end(), [](auto& x, auto& y) { return x.first > y.first; });
        // A vertex holds four bones at most, so the strongest stay and are rescaled to sum to 1.
        near.resize(std::min<size_t>(near.size(), 4));
        float total = 0;
        for (auto& [w, _] : near) total += w;
        engine::BoneWeights bw;
        for (size_t k = 0; k < near.size(); ++k) {
            bw.bone[k] = uint8_t(near[k].second);
            bw.weight[k] = total > 0 ? near[k].first / total : 0;
        }
        out_.weights[i] = bw;
    }
}

// Ties the range rigidly to one bone; a negative index becomes bone 0 with no weight.
void BodyShapeBuilder::Bind(Range r, int bone) {
    out_.weights.resize(out_.mesh.vertices.size());
    for (uint32_t i = r.first; i < r.last; ++i) {
        engine::BoneWeights bw;
        bw.bone[0] = uint8_t(std::max(bone, 0));
        bw.weight[0] = bone >= 0 ? 1.0f : 0.0f;
        out_.weights[i] = bw;
    }
}

// Deltas start at zero, and the returned index is what the shape edits take.
int BodyShapeBuilder::AddShape(std::string name) {
    size_t n = out_.mesh.vertices.size();
    out_.blendShapes.push_back({std::move(name), std::vector<Vector3>(n), {}});
    return int(out_.blendShapes.size()) - 1;
}

// Stores the offset from the rest position: anchor 1, vertex 3 and factor 1.5 give +1, so 4 at
// full weight. Edits to one shape add up, each measured from the unshaped vertex.
void BodyShapeBuilder::ScaleAbout(int shape, Range r, Vector3 anchor, float factor) {
    auto& deltas = out_.blendShapes[shape].deltaVertices;
    for (uint32_t i = r.first; i < r.last; ++i) deltas[i] += (out_.mesh.vertices[i] - anchor) * (factor - 1);
}

void BodyShapeBuilder::Move(int shape, Range r, Vector3 offset) {
    auto& deltas = out_.blendShapes[shape].deltaVertices;
    for (uint32_t i = r.first; i < r.last; ++i) deltas[i] += offset;
}

// `to` maps a rest position to its target, not to an offset.
void BodyShapeBuilder::Warp(int shape, Range r, const std::function<Vector3(Vector3)>& to) {
    auto& deltas = out_.blendShapes[shape].deltaVertices;
    for (uint32_t i = r.first; i < r.last; ++i) {
        Vector3 v = out_.mesh.vertices[i];
        deltas[i] += to(v) - v;
    }
}

engine::SkinnedMesh BodyShapeBuilder::Finish() {
    // Gives pieces that were never bound default weights, so the arrays match in length.
    out_.weights.resize(out_.mesh.vertices.size());
    out_.mesh.MarkChanged();
    return std::move(out_);
}

}  // namespace Game::Scripts::Bodies
