#pragma once
// Draws the engine's scene from its main camera: mesh renderers lit by the directional light and the
// ambient, round blob shadows under shadow casters, particles as camera-facing quads, all over the
// camera's background (sky) colour.
//
// Submission is split in two. Prepare (CPU only, no GL) walks the renderers that registered themselves
// as active, reads their cached world matrices and groups the opaque ones by mesh; Render then draws each
// group with one instanced call (the colour travels per instance), so a scene of thousands of renderers
// over a dozen meshes costs a few dozen draws. Transparent renderers are drawn one by one, far to near.
// Other drawing (skinned meshes) plugs in with AddOpaquePass. A software rasteriser pays for every fragment
// it shades, so the opaque scene is drawn roughly near to far: the passes' bodies and the batches whose
// instances are small on screen first, the ground (the largest) last, whose hidden fragments then fail the
// depth test before they are shaded; and closed primitives skip their back faces.
#include <epoxy/gl.h>

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/window/gl_program.h"
#include "app/window/lit_shading.h"
#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/visuals/mesh.h"

namespace engine {
class Scene;
class Camera;
}  // namespace engine

namespace bumpa::window {

class Frustum;

/// What a pass drawing into the scene needs to match the built-in look.
struct SceneDrawContext {
    engine::Matrix4x4 viewProj;
    engine::Vector3 cameraPosition;
    engine::Vector3 lightDirection;  // the way the light travels
    engine::Color lightColor;        // intensity included
    engine::Color ambient;
};

/// One instance of the lit shading, appended to `out`: the model matrix (16), the normal matrix (9) and
/// the colour (4).
void AppendInstance(std::vector<float>& out, const engine::Matrix4x4& model, engine::Color c);
/// Points the attributes from `first` on (model: 4, normal matrix: 3, colour: 1) at the instance that
/// starts `offset` bytes into the bound array buffer, whose instances are `stride` bytes apart.
void PointLitInstance(GLuint first, size_t offset, GLsizei stride);

class SceneRenderer {
public:
    /// Drawn before the opaque batches and the shadows, with depth test and depth writes on and blending
    /// off; it may change programs and vertex arrays freely.
    using Pass = std::function<void(const SceneDrawContext&)>;

    /// Per instance: the model matrix (16), the normal matrix (9) and the colour (4).
    static constexpr int kInstanceFloats = 29;

    /// Which faces a batch draws. A closed primitive's back faces always lie behind its front ones, so an
    /// opaque one skips them (half its fragments); a mirrored instance turns its winding round.
    enum class Faces { Both, Front, FrontMirrored };
    struct Batch {
        const engine::Mesh* mesh = nullptr;
        size_t first = 0;  // instance index in InstanceData()
        size_t count = 0;
        Faces faces = Faces::Both;
        float pixels = 0;  // the largest instance's size on screen
    };
    struct FrameStats {
        int renderers = 0;
        int drawCalls = 0;
        int vertices = 0;  // per frame, all instances
    };

    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool Init(std::string& error);
    /// Clears the viewport and draws the scene into it (drawable pixels).
    void Render(const engine::Scene& scene, int width, int height);
    void AddOpaquePass(Pass pass) { passes_.push_back(std::move(pass)); }
    int MeshesCached() const { return int(meshes_.size()); }
    const FrameStats& LastFrame() const { return stats_; }

    /// The CPU side of a frame: what Render will draw, seen from the camera at `cameraPosition`, where
    /// an object one unit across and one unit away covers `pixelsPerUnit` pixels. Primitives take the
    /// level of detail that their size on screen needs; ones under a pixel and a half are left out, and
    /// so are those wholly outside `frustum` when one is given.
    void Prepare(engine::Vector3 cameraPosition, float pixelsPerUnit, const Frustum* frustum = nullptr);
    const std::vector<Batch>& Batches() const { return batches_; }
    /// Opaque batches first, smallest on screen first, then one batch of one instance per transparent
    /// renderer, far to near.
    size_t OpaqueBatchCount() const { return opaqueBatches_; }
    const std::vector<float>& InstanceData() const { return instances_; }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei count = 0;
        uint64_t version = 0;
        int64_t lastUsed = 0;
    };
    struct Uniforms {
        LitUniforms lit;
        GLint shadowViewProj = -1;
        GLint particleViewProj = -1;
    };
    GpuMesh& Upload(const engine::Mesh& mesh);
    void DropStale();
    void DrawBatches(size_t from, size_t to);
    void DrawShadows(const engine::Matrix4x4& viewProj);
    void DrawParticles(const engine::Camera& cam, const engine::Matrix4x4& viewProj);

    GlProgram lit_, shadow_, particle_;
    Uniforms u_;
    GLuint instanceVbo_ = 0;
    GLuint quadVao_ = 0, quadVbo_ = 0, shadowVbo_ = 0;
    GLuint particleVao_ = 0, particleVbo_ = 0;
    std::unordered_map<const engine::Mesh*, GpuMesh> meshes_;
    std::vector<Pass> passes_;
    int64_t frame_ = 0;
    FrameStats stats_;

    // Kept between frames so that a steady scene allocates nothing.
    struct Group {
        std::vector<float> instances;
        int vertices = 0;  // of the mesh
        float pixels = 0;
        int64_t lastUsed = 0;
    };
    std::map<std::pair<const engine::Mesh*, Faces>, Group> groups_;
    std::vector<std::pair<float, size_t>> transparent_;  // distance, index into transparentData_
    std::vector<float> transparentData_;
    std::vector<const engine::Mesh*> transparentMeshes_;
    // How far a mesh's vertices lie from its origin, by mesh, while its version stays.
    struct Reach {
        uint64_t version = 0;
        float distance = 0;
        int64_t lastUsed = 0;
    };
    float ReachOf(const engine::Mesh& mesh);
    std::unordered_map<const engine::Mesh*, Reach> reach_;
    std::vector<Batch> batches_;
    size_t opaqueBatches_ = 0;
    std::vector<float> instances_;
    std::vector<float> shadowData_;
    std::vector<float> particleData_;
};

/// What a closed surface drawn with `model` shows: its front faces, wound the other way round when the
/// matrix mirrors space.
SceneRenderer::Faces FrontFaces(const engine::Matrix4x4& model);
/// Face culling for a draw of `faces`; Faces::Both turns it off.
void CullFor(SceneRenderer::Faces faces);

}  // namespace bumpa::window
