#pragma once
// Draws the engine's scene from its main camera: mesh renderers lit by the directional light and the
// ambient, round blob shadows under shadow casters, particles as camera-facing quads, all over the
// camera's background (sky) colour.
#include <epoxy/gl.h>

#include <map>
#include <string>
#include <vector>

#include "app/window/gl_program.h"
#include "app/window/skinned_renderer.h"
#include "engine/render/mesh.h"

namespace engine {
class Scene;
}

namespace bumpa::window {

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool Init(std::string& error);
    /// Clears the viewport and draws the scene into it (drawable pixels).
    void Render(const engine::Scene& scene, int width, int height);
    int MeshesCached() const { return int(meshes_.size()); }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei count = 0;
        uint64_t version = 0;
        int64_t lastUsed = 0;
    };
    GpuMesh& Upload(const engine::Mesh& mesh);
    void DropStale();

    GlProgram lit_, shadow_, particle_;
    SkinnedRenderer skinned_;
    GLuint quadVao_ = 0, quadVbo_ = 0;
    GLuint particleVao_ = 0, particleVbo_ = 0;
    std::map<const engine::Mesh*, GpuMesh> meshes_;
    int64_t frame_ = 0;
};

}  // namespace bumpa::window
