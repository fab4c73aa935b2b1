#pragma once
// Draws the skinned meshes of the scene in batches: every rig's bone matrices go into one palette (a
// buffer texture) once a frame, the bodies wearing one mesh are one instanced draw (model and normal
// matrices, colour, palette offset and blend-shape weight per instance), and the GPU skins every vertex.
// Bodies that use one blend shape are batched by mesh and shape and the GPU mixes the shape in; a body
// that uses two or more has them mixed in on the CPU (into its own vertex buffer, only when its weights
// change) and is a draw of its own. A body whose surface closes round its volumes skips its back faces,
// half the triangles a software rasteriser would otherwise set up and scan.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "app/window/gl_program.h"
#include "app/window/lit_shading.h"
#include "app/window/scene_renderer.h"
#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/vector.h"

namespace engine {
struct BoneWeights;
class Scene;
class Transform;
class Skeleton;
class SkinnedMesh;
class SkinnedMeshRenderer;
}  // namespace engine

namespace bumpa::window {

class Frustum;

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
    /// The draws of the last frame.
    int DrawCalls() const { return drawCalls_; }

    /// Per instance: the scene renderer's instance (kInstanceFloats), the palette offset in texels and the
    /// weight (0..1) of the blend shape its batch mixes in.
    static constexpr int kInstanceFloats = SceneRenderer::kInstanceFloats + 2;
    /// The bones a rig may have for its meshes to be drawn.
    static constexpr int kMaxBones = 64;
    /// Per vertex: four bones, their weights and how many of them are in use.
    static constexpr int kSkinFloats = 9;
    /// A vertex's skin as the shader reads it: the bones in use (with a weight, and one the shader holds)
    /// first, in their order, so the shader's sum adds the same terms in the same order; then the count.
    static std::array<float, kSkinFloats> SkinOf(const engine::BoneWeights& weights);
    /// How far from `center` a vertex can be drawn when it lies within `reach` of it unposed and its weights
    /// are none negative: `bones` affine bone matrices, their top three rows four floats each from `rows`
    /// (the palette's layout). Such a vertex is drawn at its bones' weighted average, so no farther than
    /// the farthest bone carries it.
    static float PosedReach(const float* rows, int bones, engine::Vector3 center, float reach);

private:
    struct GpuMesh {
        GLuint vao = 0, vertices = 0, skin = 0, ebo = 0;
        std::vector<GLuint>
            shapes;  // per blend shape, its offsets interleaved like the vertices (0: not yet)
        GLsizei count = 0;
        int64_t lastUsed = 0;
        // How far a vertex lies from the rig's origin, at most: unposed, and moved by a blend shape at
        // weight 1; and the largest sum of a vertex's bone weights (1 when they are normalised).
        float reach = 0, shapeReach = 0, weightSum = 1;
        // The middle of the unposed vertices' box and how far they lie from it; whether no weight is
        // negative; the highest bone a vertex uses.
        engine::Vector3 center;
        float centerReach = 0;
        bool weightsPositive = true;
        int highestBone = -1;
        // Whether the surface closes round its volumes, so that its back faces are never seen.
        bool closed = false;
    };
    /// Where a rig's bone matrices start in this frame's palette, and how far they can carry a point:
    /// the largest translation and the largest scale of any of them.
    struct Palette {
        int at = -1;
        int bones = 0;
        float translation = 0, scale = 0;
        bool mirrors = false;  // a bone turns space inside out
    };
    struct GpuBlend {
        GLuint vao = 0, vertices = 0;
        uint64_t version = 0;
        uint64_t mesh = 0;
        int64_t lastUsed = 0;
    };
    struct Batch {
        GLuint vao = 0;
        GLuint shape = 0;   // the blend shape's offsets, 0: none
        GLsizei count = 0;  // indices
        size_t first = 0;   // instance index in instances_
        size_t instances = 0;
        SceneRenderer::Faces faces = SceneRenderer::Faces::Both;
    };
    struct Uniforms {
        LitUniforms lit;
        GLint palette = -1;
    };
    GpuMesh& Upload(const engine::SkinnedMesh& mesh);
    /// The vertex array of a body whose blend shapes are mixed in on the CPU, refreshed when its weights
    /// changed; 0 when fewer than two shapes have weight (it wears the shared mesh).
    GLuint BlendedVao(const engine::SkinnedMeshRenderer& r, const engine::SkinnedMesh& mesh,
                      const GpuMesh& g);
    /// The rig's place in this frame's palette (texels), added on its first use in the frame; `at` is -1
    /// when the rig cannot be drawn.
    const Palette& PaletteOf(engine::Skeleton& skeleton);
    /// Whether any vertex of the body can lie inside the camera's view (a sphere round the rig's origin
    /// that holds every pose the palette can give).
    bool Seen(const Frustum& frustum, const engine::Transform& rig, const engine::Matrix4x4& model,
              const GpuMesh& g, const Palette& palette, const std::vector<float>& weights) const;
    /// The offsets of the mesh's blend shape `index`, uploaded on first use.
    GLuint ShapeBuffer(GpuMesh& g, const engine::SkinnedMesh& mesh, int index);
    void DrawBatches(const SceneDrawContext& context);
    void DropStale();

    GlProgram program_;
    Uniforms u_;
    GLuint instanceVbo_ = 0, paletteBuffer_ = 0, paletteTexture_ = 0;
    std::map<uint64_t, GpuMesh> meshes_;   // by the mesh's version, unique over the process
    std::map<uint64_t, GpuBlend> blends_;  // by renderer instance id
    // Kept between frames so that a steady scene allocates nothing.
    // Instances by mesh version, shape and the faces drawn.
    std::map<std::tuple<uint64_t, int, SceneRenderer::Faces>, std::vector<float>> groups_;
    std::unordered_map<uint64_t, const engine::SkinnedMesh*> meshOf_;  // by version, while it is drawn
    std::vector<Batch> blended_, batches_;
    std::vector<float> blendedData_, instances_, palette_;
    std::unordered_map<uint64_t, Palette> paletteAt_;  // by the skeleton's instance id
    std::vector<engine::Matrix4x4> skin_;
    std::vector<engine::Vector3> blendedVertices_, blendedNormals_;
    std::vector<float> interleaved_;
    int64_t frame_ = 0;
    int drawCalls_ = 0;
    bool reportedTooManyBones_ = false;
};

}  // namespace bumpa::window
