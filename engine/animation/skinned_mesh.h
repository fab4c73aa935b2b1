#pragma once
// A mesh bound to a rig: up to four bone weights a vertex and blend shapes (per-vertex offsets mixed in by
// weight). Meshes are made by code: a builder registered under a name fits one to a rig when a renderer
// first asks for it, and every renderer of that name on a rig of the same shape shares the result.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/matrix4x4.h"
#include "engine/visuals/mesh.h"

namespace engine {

class Skeleton;

struct BoneWeights {
    std::array<uint8_t, 4> bone{};
    std::array<float, 4> weight{};
};

struct BlendShape {
    std::string name;
    std::vector<Vector3> deltaVertices;
    std::vector<Vector3> deltaNormals;
};

class SkinnedMesh {
public:
    /// Vertices and normals in the rig's model space at its rest pose.
    Mesh mesh;
    /// One per vertex; bones index the skeleton's bones.
    std::vector<BoneWeights> weights;
    std::vector<BlendShape> blendShapes;

    /// Positions and normals with the blend shapes mixed in (weights 0..100 per shape, not clamped).
    void Blend(const std::vector<float>& shapeWeights, std::vector<Vector3>& vertices,
               std::vector<Vector3>& normals) const;
    /// Blended and then skinned by `skin` (Skeleton::ComputeSkinMatrices), in model space.
    void Skin(const std::vector<float>& shapeWeights, const std::vector<Matrix4x4>& skin,
              std::vector<Vector3>& vertices, std::vector<Vector3>& normals) const;
};

class SkinnedMeshLibrary {
public:
    using Builder = std::function<SkinnedMesh(Skeleton&)>;

    /// Registering a name again replaces its builder (and drops what was built with the old one).
    static void Register(std::string name, Builder builder);
    static bool IsRegistered(std::string_view name);
    /// The mesh of the name for the rig, built on first use; null when no builder has the name.
    static std::shared_ptr<const SkinnedMesh> Get(std::string_view name, Skeleton& skeleton);
    /// Drops the built meshes (renderers keep theirs until they ask again).
    static void ClearCache();
};

}  // namespace engine
