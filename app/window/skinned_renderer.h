#pragma once
// Draws the skinned meshes of the scene: the bones' matrices go to the GPU, which skins every vertex;
// blend shapes are mixed into a renderer's own vertex buffer only when its weights change.
#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/window/gl_program.h"
#include "app/window/scene_renderer.h"
#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"

namespace engine {
class Scene;
class Skeleton;
class SkinnedMesh;
}  // namespace engine

namespace bumpa::window {

class SkinnedRenderer {
public:
    SkinnedRenderer() = default;
    ~SkinnedRenderer();
    SkinnedRenderer(const SkinnedRenderer&) = delete;
    SkinnedRenderer& operator=(const SkinnedRenderer&) = delete;

    bool Init(std::string& error);
    /// Draws every active skinned mesh renderer (opaque, depth-tested): the scene renderer's opaque pass.
    void Draw(const engine::Scene& scene, const SceneDrawContext& context);
    int MeshesCached() const { return int(meshes_.size()); }

private:
    struct GpuMesh {
        GLuint vao = 0, vertices = 0, skin = 0, ebo = 0;
        GLsizei count = 0;
        int64_t lastUsed = 0;
    };
    struct GpuBlend {
        GLuint vao = 0, vertices = 0;
        uint64_t version = 0;
        uint64_t mesh = 0;
        int64_t lastUsed = 0;
    };
    GpuMesh& Upload(const engine::SkinnedMesh& mesh);
    void DropStale();

    GlProgram program_;
    std::map<uint64_t, GpuMesh> meshes_;   // by the mesh's version, unique over the process
    std::map<uint64_t, GpuBlend> blends_;  // by renderer instance id
    /// The rig's skinning matrices, computed once a frame however many meshes it wears.
    const std::vector<engine::Matrix4x4>& SkinOf(engine::Skeleton& skeleton);
    struct Skin {
        std::vector<engine::Matrix4x4> matrices;
        int64_t frame = 0;
    };
    std::unordered_map<uint64_t, Skin> skins_;  // by the skeleton's instance id
    std::vector<engine::Vector3> blendedVertices_, blendedNormals_;
    std::vector<float> interleaved_;
    int64_t frame_ = 0;
    bool reportedTooManyBones_ = false;
};

}  // namespace bumpa::window
