/*
 * Deforms meshes on the CPU and caches the meshes that builders make for rigs. Skin first mixes in
 * the blend shapes through Blend and then moves each vertex by its weighted bone matrices. The
 * library keeps builders by name and finished meshes by name plus rig signature, in one
 * process-wide store. Nothing here locks that store, so calls from several threads need outside
 * ordering.
 */
#include "engine/animation/skinned_mesh.h"

#include <map>

#include "engine/animation/skeleton.h"

namespace engine {

void SkinnedMesh::Blend(const std::vector<float>& shapeWeights, std::vector<Vector3>& vertices,
                        std::vector<Vector3>& normals) const {
    vertices = mesh.vertices;
    normals = mesh.normals;
    // Gives vertices without a normal an upward one and drops surplus normals, so both arrays can
    // share an index.
    normals.resize(vertices.size(), Vector3::Up());
    size_t shapes = std::min(shapeWeights.size(), blendShapes.size());
    for (size_t s = 0; s < shapes; ++s) {
        // A weight of 50 adds half the offset; 120 overshoots to 1.2 times it.
        float w = shapeWeights[s] / 100.0f;
        if (w == 0) continue;
        const BlendShape& shape = blendShapes[s];
        size_t n = std::min(shape.deltaVertices.size(), vertices.size());
        for (size_t i = 0; i < n; ++i) vertices[i] += shape.deltaVertices[i] * w;
        size_t nn = std::min(shape.deltaNormals.size(), normals.size());
        for (size_t i = 0; i < nn; ++i) normals[i] += shape.deltaNormals[i] * w;
    }
}

void SkinnedMesh::Skin(const std::vector<float>& shapeWeights, const std::vector<Matrix4x4>& skin,
                       std::vector<Vector3>& vertices, std::vector<Vector3>& normals) const {
    Blend(shapeWeights, vertices, normals);
    for (size_t i = 0; i < vertices.size(); ++i) {
        // Vertices past the end of the weight list keep their blended position.
        if (i >= weights.size()) break;
        const BoneWeights& bw = weights[i];
        Vector3 p, n;
        float total = 0;
        for (int k = 0; k < 4; ++k) {
            float w = bw.weight[k];
            // An influence naming a bone the rig lacks is skipped, and its weight stays out of the
            // total.
            if (w <= 0 || bw.bone[k] >= skin.size()) continue;
            p += skin[bw.bone[k]].MultiplyPoint(vertices[i]) * w;
            n += skin[bw.bone[k]].MultiplyVector(normals[i]) * w;
            total += w;
        }
        if (total <= 0) continue;  // an unweighted vertex stays where the mesh put it
        // Dividing by the weight actually used keeps the vertex in place when weights do not add
        // up to 1. With 0.5 and 0.3 the sum is divided by 0.8; otherwise the vertex would shrink
        // towards the origin.
        vertices[i] = p / total;
        normals[i] = n.Normalized();
    }
}

namespace {
struct Library {
    std::map<std::string, SkinnedMeshLibrary::Builder, std::less<>> builders;
    std::map<std::string, std::shared_ptr<const SkinnedMesh>, std::less<>> built;  // name + rig signature
};
Library& Lib() {
    // Created on the first call, so builders can be registered during static initialization
    // whatever the order of source files.
    static Library lib;
    return lib;
}
}  // namespace

void SkinnedMeshLibrary::Register(std::string name, Builder builder) {
    auto& lib = Lib();
    // The '#' ends the name in the key, so replacing "Arm" drops "Arm#..." but leaves "Armor#..."
    // alone. This must run before the name is moved from below.
    for (auto it = lib.built.begin(); it != lib.built.end();)
        it = it->first.starts_with(name + '#') ? lib.built.erase(it) : std::next(it);
    lib.builders[std::move(name)] = std::move(builder);
}

bool SkinnedMeshLibrary::IsRegistered(std::string_view name) {
    return Lib().builders.contains(name);
}

std::shared_ptr<const SkinnedMesh> SkinnedMeshLibrary::Get(std::string_view name, Skeleton& skeleton) {
    auto& lib = Lib();
    auto b = lib.builders.find(name);
    if (b == lib.builders.end()) return nullptr;
    std::string key = std::string(name) + '#' + skeleton.Signature();
    auto it = lib.built.find(key);
    if (it != lib.built.end()) return it->second;
    // The builder sees only the first rig with this signature; later rigs with the same bone names
    // share its result, even if their rest poses differ.
    auto mesh = std::make_shared<SkinnedMesh>(b->second(skeleton));
    lib.built.emplace(std::move(key), mesh);
    return mesh;
}

void SkinnedMeshLibrary::ClearCache() {
    Lib().built.clear();
}

}  // namespace engine
