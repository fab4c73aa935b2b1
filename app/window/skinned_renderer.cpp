#include "app/window/skinned_renderer.h"

#include <algorithm>

#include "app/window/lit_shading.h"
#include "engine/animation/skeleton.h"
#include "engine/animation/skinned_mesh_renderer.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace bumpa::window {

using engine::Matrix4x4;
using engine::Vector3;

namespace {

constexpr int kMaxBones = 64;

const char* kSkinnedVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aBones;
layout(location = 3) in vec4 aWeights;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uBones[64];
uniform vec4 uColor;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
void main() {
    mat4 skin = uBones[int(aBones.x)] * aWeights.x + uBones[int(aBones.y)] * aWeights.y +
                uBones[int(aBones.z)] * aWeights.z + uBones[int(aBones.w)] * aWeights.w;
    float total = aWeights.x + aWeights.y + aWeights.z + aWeights.w;
    if (total <= 0.0) skin = mat4(1.0);
    vec4 w = uModel * (skin * vec4(aPos, 1.0));
    vWorld = w.xyz;
    vNormal = uNormalMat * mat3(skin) * aNormal;
    vColor = uColor;
    gl_Position = uViewProj * w;
})";

void Interleave(const std::vector<Vector3>& v, const std::vector<Vector3>& n, std::vector<float>& out) {
    out.clear();
    out.reserve(v.size() * 6);
    for (size_t i = 0; i < v.size(); ++i) {
        Vector3 normal = i < n.size() ? n[i] : Vector3::Up();
        out.insert(out.end(), {v[i].x, v[i].y, v[i].z, normal.x, normal.y, normal.z});
    }
}

void PointPositions(GLuint buffer) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
}

void PointSkin(GLuint buffer) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<void*>(4 * sizeof(float)));
}

}  // namespace

SkinnedRenderer::~SkinnedRenderer() {
    for (auto& [_, g] : meshes_) {
        glDeleteVertexArrays(1, &g.vao);
        GLuint buffers[] = {g.vertices, g.skin, g.ebo};
        glDeleteBuffers(3, buffers);
    }
    for (auto& [_, b] : blends_) {
        glDeleteVertexArrays(1, &b.vao);
        glDeleteBuffers(1, &b.vertices);
    }
}

bool SkinnedRenderer::Init(std::string& error) {
    return program_.Build(kSkinnedVs, kLitFs, error);
}

SkinnedRenderer::GpuMesh& SkinnedRenderer::Upload(const engine::SkinnedMesh& mesh) {
    GpuMesh& g = meshes_[mesh.mesh.Version()];
    g.lastUsed = frame_;
    if (g.vao) return g;  // a built mesh never changes: the library makes a new one instead
    glGenVertexArrays(1, &g.vao);
    GLuint buffers[3];
    glGenBuffers(3, buffers);
    g.vertices = buffers[0], g.skin = buffers[1], g.ebo = buffers[2];
    const auto& m = mesh.mesh;
    Interleave(m.vertices, m.normals, interleaved_);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved_.size() * sizeof(float)), interleaved_.data(),
                 GL_STATIC_DRAW);
    PointPositions(g.vertices);
    std::vector<float> skin;
    skin.reserve(m.vertices.size() * 8);
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        engine::BoneWeights w = i < mesh.weights.size() ? mesh.weights[i] : engine::BoneWeights{};
        for (int k = 0; k < 4; ++k) {
            // A bone past what the shader holds would read outside the array: drop that weight.
            if (w.bone[k] >= kMaxBones) w.weight[k] = 0, w.bone[k] = 0;
        }
        skin.insert(skin.end(), {float(w.bone[0]), float(w.bone[1]), float(w.bone[2]), float(w.bone[3]),
                                 w.weight[0], w.weight[1], w.weight[2], w.weight[3]});
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.skin);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(skin.size() * sizeof(float)), skin.data(), GL_STATIC_DRAW);
    PointSkin(g.skin);
    // Indices that point past the vertices would read out of bounds on the GPU; drop their triangles.
    std::vector<uint32_t> idx;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
        if (a < m.vertices.size() && b < m.vertices.size() && c < m.vertices.size())
            idx.insert(idx.end(), {a, b, c});
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.count = GLsizei(idx.size());
    return g;
}

void SkinnedRenderer::Draw(const engine::Scene& scene, const SceneDrawContext& l) {
    ++frame_;
    auto renderers = scene.FindAllActive<engine::SkinnedMeshRenderer>();
    if (!renderers.empty()) {
        glUseProgram(program_.Id());
        glUniformMatrix4fv(program_.Uniform("uViewProj"), 1, GL_FALSE, l.viewProj.m.data());
        glUniform3f(program_.Uniform("uLightDir"), l.lightDirection.x, l.lightDirection.y,
                    l.lightDirection.z);
        glUniform3f(program_.Uniform("uLightColor"), l.lightColor.r, l.lightColor.g, l.lightColor.b);
        glUniform3f(program_.Uniform("uAmbient"), l.ambient.r, l.ambient.g, l.ambient.b);
        glUniform3f(program_.Uniform("uCameraPos"), l.cameraPosition.x, l.cameraPosition.y,
                    l.cameraPosition.z);
    }
    GLint modelLoc = program_.Uniform("uModel"), normalLoc = program_.Uniform("uNormalMat");
    GLint colorLoc = program_.Uniform("uColor"), bonesLoc = program_.Uniform("uBones");
    for (auto* r : renderers) {
        const engine::SkinnedMesh* mesh = r->GetSharedMesh();
        engine::Skeleton* skeleton = r->GetSkeleton();
        if (!mesh || !skeleton || mesh->mesh.indices.empty()) continue;
        const std::vector<Matrix4x4>& skin = SkinOf(*skeleton);
        if (skin.size() > size_t(kMaxBones)) {
            if (!reportedTooManyBones_)
                engine::Log::Error("Skinned meshes: a rig has more than 64 bones; its meshes are not drawn");
            reportedTooManyBones_ = true;
            continue;
        }
        GpuMesh& g = Upload(*mesh);
        GLuint vao = g.vao;
        const auto& weights = r->BlendShapeWeights();
        if (std::any_of(weights.begin(), weights.end(), [](float w) { return w != 0; })) {
            GpuBlend& b = blends_[r->InstanceId()];
            b.lastUsed = frame_;
            if (!b.vao || b.mesh != mesh->mesh.Version()) {
                if (!b.vao) glGenVertexArrays(1, &b.vao), glGenBuffers(1, &b.vertices);
                glBindVertexArray(b.vao);
                PointPositions(b.vertices);
                PointSkin(g.skin);
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
                glBindVertexArray(0);
                b.mesh = mesh->mesh.Version(), b.version = 0;
            }
            if (b.version != r->BlendVersion()) {
                mesh->Blend(weights, blendedVertices_, blendedNormals_);
                Interleave(blendedVertices_, blendedNormals_, interleaved_);
                glBindBuffer(GL_ARRAY_BUFFER, b.vertices);
                glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved_.size() * sizeof(float)),
                             interleaved_.data(), GL_DYNAMIC_DRAW);
                b.version = r->BlendVersion();
            }
            vao = b.vao;
        }
        engine::Transform& t = skeleton->transform();
        Matrix4x4 model = Matrix4x4::TRS(t.Position(), t.Rotation(), t.LossyScale());
        Matrix4x4 inv = model.Inverse();
        float normalMat[9];
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row) normalMat[c * 3 + row] = inv.At(c, row);  // transposed
        glUniformMatrix4fv(modelLoc, 1, GL_FALSE, model.m.data());
        glUniformMatrix3fv(normalLoc, 1, GL_FALSE, normalMat);
        glUniformMatrix4fv(bonesLoc, GLsizei(skin.size()), GL_FALSE, skin[0].m.data());
        engine::Color c = r->GetColor();
        glUniform4f(colorLoc, c.r, c.g, c.b, c.a);
        glBindVertexArray(vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    }
    glBindVertexArray(0);
    DropStale();
}

const std::vector<Matrix4x4>& SkinnedRenderer::SkinOf(engine::Skeleton& skeleton) {
    Skin& s = skins_[skeleton.InstanceId()];
    if (s.frame != frame_ || s.matrices.empty()) {
        skeleton.ComputeSkinMatrices(s.matrices);
        s.frame = frame_;
    }
    return s.matrices;
}

void SkinnedRenderer::DropStale() {
    for (auto it = skins_.begin(); it != skins_.end();)
        it = frame_ - it->second.frame > 120 ? skins_.erase(it) : std::next(it);
    // Meshes and renderers that have not been drawn for a while are gone or hidden: free their buffers.
    for (auto it = blends_.begin(); it != blends_.end();) {
        if (frame_ - it->second.lastUsed > 120) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vertices);
            it = blends_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frame_ - it->second.lastUsed > 120) {
            glDeleteVertexArrays(1, &it->second.vao);
            GLuint buffers[] = {it->second.vertices, it->second.skin, it->second.ebo};
            glDeleteBuffers(3, buffers);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace bumpa::window
