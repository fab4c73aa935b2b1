/*
 * Turns the active mesh renderers, shadow casters and particles into batched OpenGL draws for the
 * main camera. Render clears the bound framebuffer and gathers camera and light values; Prepare
 * then culls, picks detail levels and packs instance data into one array, uploaded once before
 * DrawBatches reads ranges of it. The order is registered passes, opaque batches, shadows,
 * transparent instances from far to near, then particles; from the shadows on, depth is tested but
 * not written. Mesh buffers are cached by address and version and dropped after 120 unused frames.
 * Init must succeed before Render.
 */
#include "app/window/scene_renderer.h"

#include <algorithm>
#include <cmath>

#include "app/window/frustum.h"
#include "app/window/lit_shading.h"
#include "app/window/mesh_faces.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/visuals/camera.h"
#include "engine/visuals/directional_light.h"
#include "engine/visuals/mesh_renderer.h"
#include "engine/visuals/particle_effect.h"

namespace bumpa::window {

using engine::Matrix4x4;
using engine::Vector3;

namespace {

// Model and normal matrices and the colour come per instance.
const char* kLitVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iModel;
layout(location = 6) in mat3 iNormalMat;
layout(location = 9) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
flat out vec4 vColor;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = iNormalMat * aNormal;
    vColor = iColor;
    gl_Position = uViewProj * w;
})";

// One instance per shadow: the centre on the ground and the radius, then the opacity.
const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCenterRadius;
layout(location = 2) in float iOpacity;
uniform mat4 uViewProj;
out vec2 vLocal;
flat out float vOpacity;
void main() {
    vLocal = aCorner;
    vOpacity = iOpacity;
    vec3 p = iCenterRadius.xyz + vec3(aCorner.x, 0.0, aCorner.y) * iCenterRadius.w;
    gl_Position = uViewProj * vec4(p, 1.0);
})";

// Opacity is full out to 0.35 of the radius and reaches 0 at 1, so the quad's corners, at about
// 1.41, stay invisible.
const char* kShadowFs = R"(#version 330 core
in vec2 vLocal;
flat in float vOpacity;
out vec4 frag;
void main() {
    float r = length(vLocal);
    frag = vec4(0.05, 0.05, 0.15, vOpacity * (1.0 - smoothstep(0.35, 1.0, r)));
})";

const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
flat out vec4 vColor;
out vec2 vUv;
void main() {
    vColor = aColor;
    vUv = aUv;
    gl_Position = uViewProj * vec4(aPos, 1.0);
})";

// The fade starts only at 0.7 of the radius, which leaves a solid disc with a narrow soft rim.
const char* kParticleFs = R"(#version 330 core
flat in vec4 vColor;
in vec2 vUv;
out vec4 frag;
void main() {
    float r = length(vUv);
    frag = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.7, 1.0, r)));
})";

// Matrix4x4 stores its columns one after another, as OpenGL expects, so no transpose is asked for.
void SetMat4(GLint loc, const Matrix4x4& m) {
    glUniformMatrix4fv(loc, 1, GL_FALSE, m.m.data());
}

}  // namespace

// The model matrix, the normal matrix (the inverse transpose of the model's 3x3: its cofactors, with
// the determinant's sign; the shader normalises) and the colour, appended to `out`.
void AppendInstance(std::vector<float>& out, const Matrix4x4& model, engine::Color c) {
    // An instance is 29 floats: 16 for the model, 9 for the normal matrix, 4 for the colour;
    // PointLitInstance relies on this order. Cofactors need no division, so a scale of 0 yields no
    // infinities. A scale of (2, 1, 1) gives the diagonal (1, 2, 2), which is the inverse
    // transpose (0.5, 1, 1) times the determinant 2.
    const auto& m = model.m;
    out.insert(out.end(), m.begin(), m.end());
    Vector3 c0{m[0], m[1], m[2]}, c1{m[4], m[5], m[6]}, c2{m[8], m[9], m[10]};
    Vector3 n0 = Vector3::Cross(c1, c2), n1 = Vector3::Cross(c2, c0), n2 = Vector3::Cross(c0, c1);
    float sign = Vector3::Dot(c0, n0) < 0 ? -1.0f : 1.0f;
    out.insert(out.end(), {n0.x * sign, n0.y * sign, n0.z * sign, n1.x * sign, n1.y * sign, n1.z * sign,
                           n2.x * sign, n2.y * sign, n2.z * sign, c.r, c.g, c.b, c.a});
}

// A matrix attribute takes one location per column, so an instance fills eight locations from
// `first`, with the model at float 0, the normal matrix at 16 and the colour at 25. The pointers
// are stored in the bound vertex array and refer to the array buffer bound at the call, so both
// must be bound beforehand.
void PointLitInstance(GLuint first, size_t offset, GLsizei stride) {
    auto at = [&](size_t floats) { return reinterpret_cast<void*>(offset + floats * sizeof(float)); };
    for (GLuint col = 0; col < 4; ++col)
        glVertexAttribPointer(first + col, 4, GL_FLOAT, GL_FALSE, stride, at(col * 4));
    for (GLuint col = 0; col < 3; ++col)
        glVertexAttribPointer(first + 4 + col, 3, GL_FLOAT, GL_FALSE, stride, at(16 + col * 3));
    glVertexAttribPointer(first + 7, 4, GL_FLOAT, GL_FALSE, stride, at(25));
}

// The GL context that owns these objects must still be current here.
SceneRenderer::~SceneRenderer() {
    for (auto& [_, g] : meshes_) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
    }
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    if (quadVao_)
        glDeleteVertexArrays(1, &quadVao_), glDeleteBuffers(1, &quadVbo_), glDeleteBuffers(1, &shadowVbo_);
    if (particleVao_) glDeleteVertexArrays(1, &particleVao_), glDeleteBuffers(1, &particleVbo_);
}

bool SceneRenderer::Init(std::string& error) {
    if (!lit_.Build(kLitVs, kLitFs, error) || !shadow_.Build(kShadowVs, kShadowFs, error) ||
        !particle_.Build(kParticleVs, kParticleFs, error))
        return false;
    u_.lit = LitUniforms::Of(lit_);
    u_.shadowViewProj = shadow_.Uniform("uViewProj");
    u_.particleViewProj = particle_.Uniform("uViewProj");

    glGenBuffers(1, &instanceVbo_);
    const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glGenBuffers(1, &shadowVbo_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    // An attribute pointer keeps the buffer that was bound when it was set, so the corners go on
    // reading quadVbo_ while the next two attributes read shadowVbo_, five floats a shadow.
    glBindBuffer(GL_ARRAY_BUFFER, shadowVbo_);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    // Divisor 1 advances once per instance, so all six corners of a quad share one shadow's
    // values.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                          reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);

    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    // Position 3, colour 4 and corner 2 floats: the layout DrawParticles writes.
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(7 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

// Returns the mesh's GPU copy, created on first use and refilled when the mesh's version differs;
// a mesh changed without a new version would go on showing its old data. A refill leaves vertex
// array 0 and the mesh's vertex buffer bound, so callers must bind their own state afterwards.
SceneRenderer::GpuMesh& SceneRenderer::Upload(const engine::Mesh& mesh) {
    GpuMesh& g = meshes_[&mesh];
    // Set before the early return: a cached mesh must count as used too, or DropStale would free
    // it while it is still drawn.
    g.lastUsed = frame_;
    if (g.vao && g.version == mesh.Version()) return g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    std::vector<float> data;
    data.reserve(mesh.vertices.size() * 6);
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        Vector3 p = mesh.vertices[i];
        // Vertices beyond the end of the normals get the up vector.
        Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : Vector3::Up();
        data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    // Each triangle is wound so that its corners turn the way its normals point (outward on a closed
    // primitive), which is what culling its back faces relies on; drawn two-sided, the winding is moot.
    const std::vector<uint32_t> idx = OutwardTriangles(mesh.vertices, mesh.normals, mesh.indices);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
    // The element buffer binding is stored in the bound vertex array, so a draw finds the indices
    // by binding g.vao alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    // The per-instance attributes read the shared instance buffer; DrawBatches points them at a batch.
    for (GLuint a = 2; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    g.count = GLsizei(idx.size());
    g.version = mesh.Version();
    return g;
}

void SceneRenderer::DropStale() {
    // Run-time meshes die with their renderers; free what has not been drawn for a while. The key is
    // only an address: it is never followed, and a new mesh at the same address has a new version.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // A mesh last drawn in frame 100 is kept through frame 220 and can go from frame 221 on.
        if (frame_ - it->second.lastUsed > 120) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(groups_, [&](const auto& kv) { return frame_ - kv.second.lastUsed > 120; });
    std::erase_if(reach_, [&](const auto& kv) { return frame_ - kv.second.lastUsed > 120; });
}

// The distance of the farthest vertex from the mesh's own origin, rescanned only when the version
// changes. Prepare stretches it into the radius of a bounding sphere around the object's position.
float SceneRenderer::ReachOf(const engine::Mesh& mesh) {
    Reach& r = reach_[&mesh];
    r.lastUsed = frame_;
    if (r.version == mesh.Version()) return r.distance;
    r.version = mesh.Version();
    r.distance = 0;
    for (const Vector3& v : mesh.vertices) r.distance = std::max(r.distance, v.Magnitude());
    return r.distance;
}

namespace {

// Pixels across (at the largest scale axis) at which each finer level of detail takes over.
constexpr float kDetailPixels[] = {400, 48, 16, 5};
// Primitives smaller than this on screen are left out altogether; custom meshes are not tested
// against it.
constexpr float kSmallestPixels = 1.5f;

// The primitives whose surface encloses a volume: from outside, only their front faces can be seen.
bool Closed(engine::PrimitiveType type) {
    return type == engine::PrimitiveType::Box || type == engine::PrimitiveType::Sphere ||
           type == engine::PrimitiveType::Capsule || type == engine::PrimitiveType::Cylinder;
}

}  // namespace

// The determinant of the model's 3x3 part is negative when the model mirrors, as a scale of (-1,
// 1, 1) does. Mirroring reverses the winding on screen, so such instances need the opposite front
// face and a group of their own.
SceneRenderer::Faces FrontFaces(const Matrix4x4& model) {
    const auto& m = model.m;
    Vector3 c0{m[0], m[1], m[2]}, c1{m[4], m[5], m[6]}, c2{m[8], m[9], m[10]};
    return Vector3::Dot(c0, Vector3::Cross(c1, c2)) < 0 ? SceneRenderer::Faces::FrontMirrored
                                                        : SceneRenderer::Faces::Front;
}

void CullFor(SceneRenderer::Faces faces) {
    if (faces == SceneRenderer::Faces::Both) {
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        return;
    }
    // Seen through the camera's projection, an outward face turns clockwise on screen.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(faces == SceneRenderer::Faces::Front ? GL_CW : GL_CCW);
}

// Builds the frame's batches_ and instances_ in main memory, for Render to upload. A renderer is
// skipped, added to the group of its mesh and faces, or set aside as transparent. A null frustum
// turns view culling off. Batches hold plain mesh pointers, so the meshes must live until the
// frame is drawn.
void SceneRenderer::Prepare(Vector3 cameraPosition, float pixelsPerUnit, const Frustum* frustum) {
    ++frame_;
    transparent_.clear();
    transparentData_.clear();
    transparentMeshes_.clear();
    // Groups are emptied rather than erased, so their vectors keep their capacity from frame to
    // frame.
    for (auto& [_, g] : groups_) g.instances.clear();
    const auto& renderers = engine::MeshRenderer::Active();
    stats_.renderers = int(renderers.size());
    stats_.vertices = 0;
    for (engine::MeshRenderer* r : renderers) {
        const engine::Transform& t = r->transform();
        const engine::Mesh* chosen = nullptr;
        Vector3 s = t.LossyScale();
        float extent = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
        // The floor on the distance keeps the division finite for an object at the camera. An
        // extent of 1 seen from 10 units away at 624 pixels per unit gives about 62 pixels.
        float pixels =
            extent * pixelsPerUnit / std::max(Vector3::Distance(cameraPosition, t.Position()), 1e-3f);
        if (r->HasCustomMesh()) {
            chosen = &r->GetMesh();
        } else {
            if (pixels < kSmallestPixels) continue;
            // 62 pixels is below 400 but not below 48, so level 1; 10 pixels gives level 3, and
            // less than 5 gives level 4.
            int level = 0;
            while (level < 4 && pixels < kDetailPixels[level]) ++level;
            chosen = &engine::Mesh::PrimitiveDetail(r->Primitive(), level);
        }
        const engine::Mesh& mesh = *chosen;
        if (mesh.indices.empty()) continue;
        if (frustum) {
            // The world matrix stretches no vector by more than its columns' joint length.
            const auto& m = t.LocalToWorldMatrix().m;
            // An upper bound: a uniform scale of 2 gives about 3.46. The sphere may keep an object
            // that is out of view, but it is never too small to hold the mesh.
            float stretch = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + m[4] * m[4] + m[5] * m[5] +
                                      m[6] * m[6] + m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
            if (!frustum->SeesSphere({m[12], m[13], m[14]}, ReachOf(mesh) * stretch)) continue;
        }
        engine::Color c = r->GetColor();
        if (c.a < 0.999f) {
            // The index is taken before the push and, once the list is sorted, still finds both
            // the mesh and its floats.
            transparent_.push_back(
                {Vector3::Distance(cameraPosition, t.Position()), transparentMeshes_.size()});
            transparentMeshes_.push_back(&mesh);
            AppendInstance(transparentData_, t.LocalToWorldMatrix(), c);
            continue;
        }
        const Matrix4x4& model = t.LocalToWorldMatrix();
        // A custom mesh or an open primitive may show its back faces, so it is drawn two-sided.
        Faces faces = !r->HasCustomMesh() && Closed(r->Primitive()) ? FrontFaces(model) : Faces::Both;
        Group& g = groups_[{&mesh, faces}];
        // The group's first instance this frame, so last frame's largest size is forgotten.
        if (g.instances.empty()) g.pixels = 0;
        g.pixels = std::max(g.pixels, pixels);
        g.lastUsed = frame_;
        g.vertices = int(mesh.vertices.size());
        AppendInstance(g.instances, model, c);
    }

    batches_.clear();
    instances_.clear();
    for (auto& [key, g] : groups_) {
        if (g.instances.empty()) continue;
        // Start and count are in instances, not floats: a group holding 87 floats is 3 instances.
        batches_.push_back({key.first, instances_.size() / kInstanceFloats,
                            g.instances.size() / kInstanceFloats, key.second, g.pixels});
        stats_.vertices += g.vertices * int(g.instances.size() / kInstanceFloats);
        instances_.insert(instances_.end(), g.instances.begin(), g.instances.end());
    }
    // Taken before the transparent batches are appended, so the sort by size stays within the
    // opaque ones and Render can draw shadows between the two ranges.
    opaqueBatches_ = batches_.size();
    // Instances keep their place in the instance data; only the order of the draws changes.
    std::stable_sort(batches_.begin(), batches_.end(),
                     [](const Batch& a, const Batch& b) { return a.pixels < b.pixels; });
    std::sort(transparent_.begin(), transparent_.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [_, i] : transparent_) {
        // One batch per instance: blending needs the order from far to near across different
        // meshes, so instances of the same mesh are not merged.
        batches_.push_back({transparentMeshes_[i], instances_.size() / kInstanceFloats, 1});
        const float* from = transparentData_.data() + i * kInstanceFloats;
        instances_.insert(instances_.end(), from, from + kInstanceFloats);
    }
}

// Draws batches_ from `from` up to but not including `to`. The caller must have the lit program in
// use and the instance data uploaded.
void SceneRenderer::DrawBatches(size_t from, size_t to) {
    const GLsizei stride = kInstanceFloats * sizeof(float);
    for (size_t b = from; b < to; ++b) {
        const Batch& batch = batches_[b];
        GpuMesh& g = Upload(*batch.mesh);
        CullFor(batch.faces);
        glBindVertexArray(g.vao);
        // Upload may have left the mesh's vertex buffer bound, and the pointers take whichever
        // buffer is bound. They are moved for each batch because this draw call starts reading at
        // instance 0.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        PointLitInstance(2, batch.first * kInstanceFloats * sizeof(float), stride);
        glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, GLsizei(batch.count));
        ++stats_.drawCalls;
    }
    CullFor(Faces::Both);
}

void SceneRenderer::DrawShadows(const Matrix4x4& viewProj) {
    shadowData_.clear();
    for (engine::ShadowCaster* s : engine::ShadowCaster::Active()) {
        Vector3 p = s->transform().Position();
        // A caster that fell below its ground (off the platform's edge) has nothing under it to darken,
        // and one that shrinks away (an eaten item) takes its shadow with it.
        if (p.y < s->GroundHeight() - 0.25f) continue;
        float radius = s->Radius() * std::abs(s->transform().LossyScale().x);
        if (radius < 0.02f) continue;
        float height = std::max(0.0f, p.y - s->GroundHeight());
        // A higher caster gets a smaller and fainter shadow: at height 2 the factor is 0.6, and
        // from 3.25 up it stays at 0.35.
        float k = std::clamp(1.0f - height * 0.2f, 0.35f, 1.0f);
        shadowData_.insert(shadowData_.end(),
                           {p.x, s->GroundHeight() + 0.01f, p.z, radius * k, s->Opacity() * k});
    }
    if (shadowData_.empty()) return;
    glUseProgram(shadow_.Id());
    SetMat4(u_.shadowViewProj, viewProj);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, shadowVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(shadowData_.size() * sizeof(float)), shadowData_.data(),
                 GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(shadowData_.size() / 5));
    ++stats_.drawCalls;
}

// Builds each particle as a quad along the camera's right and up vectors, so it faces the view; a
// size of 0.4 reaches 0.2 to each side. The corner signs go along as the coordinates the shader
// fades by. One particle is 6 vertices of 9 floats, 54 in all, and particles keep their list
// order, unsorted.
void SceneRenderer::DrawParticles(const engine::Camera& cam, const Matrix4x4& viewProj) {
    particleData_.clear();
    Vector3 right = cam.transform().Right(), up = cam.transform().Up();
    for (auto* fx : engine::ParticleEffect::Active())
        for (auto& p : fx->Particles()) {
            Vector3 rx = right * (p.size * 0.5f), uy = up * (p.size * 0.5f);
            const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
            for (auto& c : corners) {
                Vector3 v = p.position + rx * c[0] + uy * c[1];
                particleData_.insert(particleData_.end(),
                                     {v.x, v.y, v.z, p.color.r, p.color.g, p.color.b, p.color.a, c[0], c[1]});
            }
        }
    if (particleData_.empty()) return;
    glUseProgram(particle_.Id());
    SetMat4(u_.particleViewProj, viewProj);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(particleData_.size() * sizeof(float)), particleData_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(particleData_.size() / 9));
    ++stats_.drawCalls;
}

void SceneRenderer::Render(const engine::Scene& /*scene*/, int width, int height) {
    stats_.drawCalls = 0;
    glViewport(0, 0, width, height);
    engine::Camera* cam = engine::Camera::main();
    engine::Color sky = cam ? cam->BackgroundColor() : engine::Color{0.49f, 0.78f, 0.96f, 1};
    glClearColor(sky.r, sky.g, sky.b, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!cam) {
        // Prepare is not reached without a camera, so the counter moves on here and cached meshes
        // keep ageing.
        ++frame_;
        return;
    }

    SceneDrawContext ctx;
    ctx.viewProj = cam->ProjectionMatrix() * cam->WorldToCameraMatrix();
    ctx.cameraPosition = cam->transform().Position();
    // These light values stand when there is no main directional light.
    ctx.lightDirection = Vector3{0.3f, -1, 0.4f}.Normalized();
    engine::Color lightColor{1, 1, 1, 1};
    ctx.ambient = {0.5f, 0.5f, 0.55f, 1};
    float intensity = 0.75f;
    if (auto* sun = engine::DirectionalLight::main()) {
        ctx.lightDirection = sun->transform().Forward();
        lightColor = sun->GetColor();
        ctx.ambient = sun->AmbientColor();
        intensity = sun->Intensity();
    }
    ctx.lightColor = {lightColor.r * intensity, lightColor.g * intensity, lightColor.b * intensity, 1};

    // The pixels one unit covers at distance 1: a height of 720 and a field of view of 60 degrees
    // give about 624.
    float pixelsPerUnit = float(height) / (2.0f * std::tan(cam->FieldOfView() * 0.5f * 3.14159265f / 180.0f));
    const Frustum frustum = Frustum::Of(ctx.viewProj);
    Prepare(ctx.cameraPosition, pixelsPerUnit, &frustum);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Must follow Prepare and precede the first DrawBatches; the opaque and the transparent range
    // both read this one upload.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances_.size() * sizeof(float)), instances_.data(),
                 GL_STREAM_DRAW);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    auto useLit = [&] {
        glUseProgram(lit_.Id());
        u_.lit.Set(ctx);
    };
    // Passes start with depth testing and writing on, blending and culling off. They may bind a
    // program of their own, so the lit one is set after them.
    for (auto& pass : passes_) pass(ctx);
    useLit();
    DrawBatches(0, opaqueBatches_);

    // Blob shadows lie on the ground over the opaque scene and under what is transparent.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // What follows is still hidden by nearer opaque surfaces, but blended draws do not cut holes
    // in one another.
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the shadows slightly towards the viewer in depth, so they do not flicker against the
    // ground they lie on.
    glPolygonOffset(-1, -1);
    DrawShadows(ctx.viewProj);
    glDisable(GL_POLYGON_OFFSET_FILL);

    // DrawShadows switches to its own program when there is a shadow to draw.
    useLit();
    DrawBatches(opaqueBatches_, batches_.size());
    DrawParticles(*cam, ctx.viewProj);

    glBindVertexArray(0);
    // glClear obeys the depth mask: left off, the next frame's depth would not be cleared.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // Comes after the draws, when the meshes used this frame carry its number.
    DropStale();
}

}  // namespace bumpa::window
