#include "app/window/scene_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_effect.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace bumpa::window {

using engine::Matrix4x4;
using engine::Vector3;

namespace {

const char* kLitVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vNormal;
out vec3 vWorld;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    gl_Position = uViewProj * w;
})";

// Half-Lambert-softened sun, a sky/ground tinted ambient and a faint rim: the flat, friendly look of a
// casual phone game, with no texture needed.
const char* kLitFs = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
out vec4 frag;
void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPos - vWorld);
    if (dot(n, v) < 0.0) n = -n;
    float ndl = dot(n, -uLightDir);
    float diff = 0.75 * max(ndl, 0.0) + 0.25 * (ndl * 0.5 + 0.5);
    float hemi = 0.85 + 0.15 * n.y;
    vec3 c = uColor.rgb * (uAmbient * hemi + uLightColor * diff);
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.18;
    frag = vec4(c + vec3(rim), uColor.a);
})";

const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
uniform mat4 uViewProj;
uniform vec3 uCenter;
uniform float uRadius;
out vec2 vLocal;
void main() {
    vLocal = aCorner;
    gl_Position = uViewProj * vec4(uCenter + vec3(aCorner.x, 0.0, aCorner.y) * uRadius, 1.0);
})";

const char* kShadowFs = R"(#version 330 core
in vec2 vLocal;
uniform float uOpacity;
out vec4 frag;
void main() {
    float r = length(vLocal);
    frag = vec4(0.05, 0.05, 0.15, uOpacity * (1.0 - smoothstep(0.35, 1.0, r)));
})";

const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
void main() {
    vColor = aColor;
    vUv = aUv;
    gl_Position = uViewProj * vec4(aPos, 1.0);
})";

const char* kParticleFs = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
out vec4 frag;
void main() {
    float r = length(vUv);
    frag = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.7, 1.0, r)));
})";

void SetMat4(GLint loc, const Matrix4x4& m) {
    glUniformMatrix4fv(loc, 1, GL_FALSE, m.m.data());
}

}  // namespace

SceneRenderer::~SceneRenderer() {
    for (auto& [_, g] : meshes_) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
    }
    if (quadVao_) glDeleteVertexArrays(1, &quadVao_), glDeleteBuffers(1, &quadVbo_);
    if (particleVao_) glDeleteVertexArrays(1, &particleVao_), glDeleteBuffers(1, &particleVbo_);
}

bool SceneRenderer::Init(std::string& error) {
    if (!lit_.Build(kLitVs, kLitFs, error) || !shadow_.Build(kShadowVs, kShadowFs, error) ||
        !particle_.Build(kParticleVs, kParticleFs, error) || !skinned_.Init(error))
        return false;
    const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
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

SceneRenderer::GpuMesh& SceneRenderer::Upload(const engine::Mesh& mesh) {
    GpuMesh& g = meshes_[&mesh];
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
        Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : Vector3::Up();
        data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    // Indices that point past the vertices would read out of bounds on the GPU; drop their triangles.
    std::vector<uint32_t> idx;
    idx.reserve(mesh.indices.size());
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        if (a < mesh.vertices.size() && b < mesh.vertices.size() && c < mesh.vertices.size())
            idx.insert(idx.end(), {a, b, c});
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    g.count = GLsizei(idx.size());
    g.version = mesh.Version();
    return g;
}

void SceneRenderer::DropStale() {
    // Run-time meshes die with their renderers; free what has not been drawn for a while.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frame_ - it->second.lastUsed > 120) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

void SceneRenderer::Render(const engine::Scene& scene, int width, int height) {
    ++frame_;
    glViewport(0, 0, width, height);
    engine::Camera* cam = engine::Camera::main();
    engine::Color sky = cam ? cam->BackgroundColor() : engine::Color{0.49f, 0.78f, 0.96f, 1};
    glClearColor(sky.r, sky.g, sky.b, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!cam) return;

    Matrix4x4 viewProj = cam->ProjectionMatrix() * cam->WorldToCameraMatrix();
    Vector3 camPos = cam->transform().Position();
    Vector3 lightDir = Vector3{0.3f, -1, 0.4f}.Normalized();
    engine::Color lightColor{1, 1, 1, 1}, ambient{0.5f, 0.5f, 0.55f, 1};
    float intensity = 0.75f;
    if (auto* sun = engine::DirectionalLight::main()) {
        lightDir = sun->transform().Forward();
        lightColor = sun->GetColor();
        ambient = sun->AmbientColor();
        intensity = sun->Intensity();
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    glUseProgram(lit_.Id());
    SetMat4(lit_.Uniform("uViewProj"), viewProj);
    glUniform3f(lit_.Uniform("uLightDir"), lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(lit_.Uniform("uLightColor"), lightColor.r * intensity, lightColor.g * intensity,
                lightColor.b * intensity);
    glUniform3f(lit_.Uniform("uAmbient"), ambient.r, ambient.g, ambient.b);
    glUniform3f(lit_.Uniform("uCameraPos"), camPos.x, camPos.y, camPos.z);

    auto renderers = scene.FindAllActive<engine::MeshRenderer>();
    std::vector<std::pair<float, engine::MeshRenderer*>> transparent;
    auto draw = [&](engine::MeshRenderer* r) {
        const engine::Mesh& mesh = r->GetMesh();
        if (mesh.indices.empty()) return;
        GpuMesh& g = Upload(mesh);
        engine::Transform& t = r->transform();
        Matrix4x4 model = Matrix4x4::TRS(t.Position(), t.Rotation(), t.LossyScale());
        Matrix4x4 inv = model.Inverse();
        float normalMat[9];
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row) normalMat[c * 3 + row] = inv.At(c, row);  // transposed
        SetMat4(lit_.Uniform("uModel"), model);
        glUniformMatrix3fv(lit_.Uniform("uNormalMat"), 1, GL_FALSE, normalMat);
        engine::Color c = r->GetColor();
        glUniform4f(lit_.Uniform("uColor"), c.r, c.g, c.b, c.a);
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    };
    for (auto* r : renderers) {
        if (r->GetColor().a < 0.999f)
            transparent.push_back({Vector3::Distance(camPos, r->transform().Position()), r});
        else
            draw(r);
    }

    skinned_.Draw(scene, {viewProj,
                          camPos,
                          lightDir,
                          {lightColor.r * intensity, lightColor.g * intensity, lightColor.b * intensity, 1},
                          ambient});

    // Blob shadows lie on the ground over the opaque scene and under what is transparent.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    glUseProgram(shadow_.Id());
    SetMat4(shadow_.Uniform("uViewProj"), viewProj);
    glBindVertexArray(quadVao_);
    for (auto* s : scene.FindAllActive<engine::ShadowCaster>()) {
        Vector3 p = s->transform().Position();
        float height = std::max(0.0f, p.y - s->GroundHeight());
        float k = std::clamp(1.0f - height * 0.2f, 0.35f, 1.0f);
        glUniform3f(shadow_.Uniform("uCenter"), p.x, s->GroundHeight() + 0.01f, p.z);
        glUniform1f(shadow_.Uniform("uRadius"), s->Radius() * k);
        glUniform1f(shadow_.Uniform("uOpacity"), s->Opacity() * k);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);

    std::sort(transparent.begin(), transparent.end(), [](auto& a, auto& b) { return a.first > b.first; });
    glUseProgram(lit_.Id());
    for (auto& [_, r] : transparent) draw(r);

    // Particles: one camera-facing quad each.
    std::vector<float> verts;
    Vector3 right = cam->transform().Right(), up = cam->transform().Up();
    for (auto* fx : scene.FindAllActive<engine::ParticleEffect>())
        for (auto& p : fx->Particles()) {
            Vector3 rx = right * (p.size * 0.5f), uy = up * (p.size * 0.5f);
            const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
            for (auto& c : corners) {
                Vector3 v = p.position + rx * c[0] + uy * c[1];
                verts.insert(verts.end(),
                             {v.x, v.y, v.z, p.color.r, p.color.g, p.color.b, p.color.a, c[0], c[1]});
            }
        }
    if (!verts.empty()) {
        glUseProgram(particle_.Id());
        SetMat4(particle_.Uniform("uViewProj"), viewProj);
        glBindVertexArray(particleVao_);
        glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(float)), verts.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size() / 9));
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    DropStale();
}

}  // namespace bumpa::window
