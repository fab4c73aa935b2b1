#include "app/window/skinned_renderer.h"

#include <algorithm>
#include <cmath>

#include "app/window/frustum.h"
#include "app/window/lit_shading.h"
#include "app/window/mesh_faces.h"
#include "engine/animation/skeleton.h"
#include "engine/animation/skinned_mesh_renderer.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace bumpa::window {

using engine::Matrix4x4;
using engine::Vector3;
using Faces = SceneRenderer::Faces;

namespace {

constexpr int kMaxBones = SkinnedRenderer::kMaxBones;
constexpr int kSkinFloats = SkinnedRenderer::kSkinFloats;
// Texels a bone takes in the palette: the top three rows of its matrix.
constexpr int kBoneTexels = 3;

// One instance per body: its model and normal matrices and colour, where its rig's bone matrices start in
// the palette, which holds every rig of the frame, and the weight of the mesh's first blend shape, whose
// offsets come per vertex. A bone matrix is affine, so the palette keeps its top three rows (a texel each),
// and a vertex sums only the bones it uses: they come first, and a software rasteriser leaves the loop as
// soon as every vertex it shades at once has used its own.
const char* kSkinnedVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aBones;
layout(location = 3) in vec4 aWeights;
layout(location = 15) in float aBonesUsed;
layout(location = 4) in mat4 iModel;
layout(location = 8) in mat3 iNormalMat;
layout(location = 11) in vec4 iColor;
layout(location = 12) in vec2 iPaletteShape;
layout(location = 13) in vec3 aShapeDelta;
layout(location = 14) in vec3 aShapeNormal;
uniform mat4 uViewProj;
uniform samplerBuffer uPalette;
out vec3 vNormal;
out vec3 vWorld;
flat out vec4 vColor;
void main() {
    vec4 r0 = vec4(0.0), r1 = vec4(0.0), r2 = vec4(0.0);
    int used = int(aBonesUsed);
    for (int k = 0; k < used; ++k) {
        int at = int(iPaletteShape.x) + int(aBones[k]) * 3;
        float weight = aWeights[k];
        r0 += texelFetch(uPalette, at) * weight;
        r1 += texelFetch(uPalette, at + 1) * weight;
        r2 += texelFetch(uPalette, at + 2) * weight;
    }
    float total = aWeights.x + aWeights.y + aWeights.z + aWeights.w;
    if (total <= 0.0) {
        r0 = vec4(1.0, 0.0, 0.0, 0.0);
        r1 = vec4(0.0, 1.0, 0.0, 0.0);
        r2 = vec4(0.0, 0.0, 1.0, 0.0);
        total = 1.0;
    }
    vec4 pos = vec4(aPos + aShapeDelta * iPaletteShape.y, 1.0);
    vec3 normal = aNormal + aShapeNormal * iPaletteShape.y;
    // The weighted bones' bottom row is (0, 0, 0, total).
    vec4 w = iModel * vec4(dot(r0, pos), dot(r1, pos), dot(r2, pos), total);
    vWorld = w.xyz;
    vNormal = iNormalMat * vec3(dot(r0.xyz, normal), dot(r1.xyz, normal), dot(r2.xyz, normal));
    vColor = iColor;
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

// The per-instance attributes read the frame's instance buffer; DrawBatch points them at its batch.
void EnableInstanceAttributes() {
    for (GLuint a = 4; a <= 12; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
}

void PointSkin(GLuint buffer) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei stride = kSkinFloats * sizeof(float);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glEnableVertexAttribArray(15);
    glVertexAttribPointer(15, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
}

}  // namespace

std::array<float, SkinnedRenderer::kSkinFloats> SkinnedRenderer::SkinOf(const engine::BoneWeights& w) {
    std::array<float, kSkinFloats> out{};
    int used = 0;
    for (int k = 0; k < 4; ++k) {
        // A bone past what the palette holds for its rig would read another rig's: its weight is dropped.
        if (w.bone[k] >= kMaxBones || w.weight[k] == 0) continue;
        out[size_t(used)] = float(w.bone[k]);
        out[size_t(4 + used)] = w.weight[k];
        ++used;
    }
    out[8] = float(used);
    return out;
}

SkinnedRenderer::~SkinnedRenderer() {
    for (auto& [_, g] : meshes_) {
        glDeleteVertexArrays(1, &g.vao);
        GLuint buffers[] = {g.vertices, g.skin, g.ebo};
        glDeleteBuffers(3, buffers);
        glDeleteBuffers(GLsizei(g.shapes.size()), g.shapes.data());
    }
    for (auto& [_, b] : blends_) {
        glDeleteVertexArrays(1, &b.vao);
        glDeleteBuffers(1, &b.vertices);
    }
    GLuint buffers[] = {instanceVbo_, paletteBuffer_};
    glDeleteBuffers(2, buffers);
    glDeleteTextures(1, &paletteTexture_);
}

bool SkinnedRenderer::Init(std::string& error) {
    if (!program_.Build(kSkinnedVs, kLitFs, error)) return false;
    u_.lit = LitUniforms::Of(program_);
    u_.palette = program_.Uniform("uPalette");
    glGenBuffers(1, &instanceVbo_);
    glGenBuffers(1, &paletteBuffer_);
    glGenTextures(1, &paletteTexture_);
    return true;
}

SkinnedRenderer::GpuMesh& SkinnedRenderer::Upload(const engine::SkinnedMesh& mesh) {
    GpuMesh& g = meshes_[mesh.mesh.Version()];
    g.lastUsed = frame_;
    meshOf_[mesh.mesh.Version()] = &mesh;
    if (g.vao) return g;  // a built mesh never changes: the library makes a new one instead
    glGenVertexArrays(1, &g.vao);
    GLuint buffers[3];
    glGenBuffers(3, buffers);
    g.vertices = buffers[0], g.skin = buffers[1], g.ebo = buffers[2];
    g.shapes.assign(mesh.blendShapes.size(), 0);
    const auto& m = mesh.mesh;
    Interleave(m.vertices, m.normals, interleaved_);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved_.size() * sizeof(float)), interleaved_.data(),
                 GL_STATIC_DRAW);
    PointPositions(g.vertices);
    std::vector<float> skin;
    skin.reserve(m.vertices.size() * kSkinFloats);
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const auto packed = SkinOf(i < mesh.weights.size() ? mesh.weights[i] : engine::BoneWeights{});
        skin.insert(skin.end(), packed.begin(), packed.end());
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.skin);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(skin.size() * sizeof(float)), skin.data(), GL_STATIC_DRAW);
    Vector3 lo = m.vertices.empty() ? Vector3{} : m.vertices[0], hi = lo;
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        g.reach = std::max(g.reach, m.vertices[i].Magnitude());
        const Vector3& v = m.vertices[i];
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        float sum = 0;
        for (int k = 0; k < 4; ++k) {
            float w = skin[i * kSkinFloats + 4 + size_t(k)];
            sum += std::fabs(w);
            g.weightsPositive = g.weightsPositive && !(w < 0);
            if (k < int(skin[i * kSkinFloats + 8]))
                g.highestBone = std::max(g.highestBone, int(skin[i * kSkinFloats + size_t(k)]));
        }
        g.weightSum = std::max(g.weightSum, sum);
    }
    g.center = (lo + hi) * 0.5f;
    for (const Vector3& v : m.vertices)
        g.centerReach = std::max(g.centerReach, Vector3::Distance(v, g.center));
    for (const engine::BlendShape& shape : mesh.blendShapes)
        for (const Vector3& d : shape.deltaVertices) g.shapeReach = std::max(g.shapeReach, d.Magnitude());
    PointSkin(g.skin);
    EnableInstanceAttributes();
    const std::vector<uint32_t> idx = OutwardTriangles(m.vertices, m.normals, m.indices);
    g.closed = ClosesRound(m.vertices, idx);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.count = GLsizei(idx.size());
    return g;
}

GLuint SkinnedRenderer::BlendedVao(const engine::SkinnedMeshRenderer& r, const engine::SkinnedMesh& mesh,
                                   const GpuMesh& g) {
    // One shape in use is mixed in on the GPU; only a body with two or more needs vertices of its own.
    const auto& weights = r.BlendShapeWeights();
    if (std::count_if(weights.begin(), weights.end(), [](float w) { return w != 0; }) < 2) return 0;
    GpuBlend& b = blends_[r.InstanceId()];
    b.lastUsed = frame_;
    if (!b.vao || b.mesh != mesh.mesh.Version()) {
        if (!b.vao) glGenVertexArrays(1, &b.vao), glGenBuffers(1, &b.vertices);
        glBindVertexArray(b.vao);
        PointPositions(b.vertices);
        PointSkin(g.skin);
        EnableInstanceAttributes();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glBindVertexArray(0);
        b.mesh = mesh.mesh.Version(), b.version = 0;
    }
    if (b.version != r.BlendVersion()) {
        mesh.Blend(weights, blendedVertices_, blendedNormals_);
        Interleave(blendedVertices_, blendedNormals_, interleaved_);
        glBindBuffer(GL_ARRAY_BUFFER, b.vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved_.size() * sizeof(float)), interleaved_.data(),
                     GL_DYNAMIC_DRAW);
        b.version = r.BlendVersion();
    }
    return b.vao;
}

GLuint SkinnedRenderer::ShapeBuffer(GpuMesh& g, const engine::SkinnedMesh& mesh, int index) {
    GLuint& buffer = g.shapes[size_t(index)];
    if (buffer) return buffer;
    const engine::BlendShape& shape = mesh.blendShapes[size_t(index)];
    size_t n = mesh.mesh.vertices.size();
    std::vector<Vector3> deltas(n), normals(n);
    std::copy_n(shape.deltaVertices.begin(), std::min(shape.deltaVertices.size(), n), deltas.begin());
    std::copy_n(shape.deltaNormals.begin(), std::min(shape.deltaNormals.size(), n), normals.begin());
    Interleave(deltas, normals, interleaved_);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved_.size() * sizeof(float)), interleaved_.data(),
                 GL_STATIC_DRAW);
    return buffer;
}

const SkinnedRenderer::Palette& SkinnedRenderer::PaletteOf(engine::Skeleton& skeleton) {
    auto [it, added] = paletteAt_.try_emplace(skeleton.InstanceId());
    Palette& p = it->second;
    if (!added) return p;
    skeleton.ComputeSkinMatrices(skin_);
    if (skin_.size() > size_t(kMaxBones)) {
        if (!reportedTooManyBones_)
            engine::Log::Error("Skinned meshes: a rig has more than 64 bones; its meshes are not drawn");
        reportedTooManyBones_ = true;
        return p;
    }
    if (skin_.empty()) return p;
    p.at = int(palette_.size() / 4);
    p.bones = int(skin_.size());
    for (const Matrix4x4& m : skin_) {
        for (int row = 0; row < kBoneTexels; ++row)
            palette_.insert(palette_.end(), {m.m[row], m.m[4 + row], m.m[8 + row], m.m[12 + row]});
        p.translation = std::max(p.translation, Vector3{m.m[12], m.m[13], m.m[14]}.Magnitude());
        p.mirrors = p.mirrors || FrontFaces(m) == Faces::FrontMirrored;
        for (int col = 0; col < 3; ++col)
            p.scale =
                std::max(p.scale, Vector3{m.m[col * 4], m.m[col * 4 + 1], m.m[col * 4 + 2]}.Magnitude());
    }
    return p;
}

float SkinnedRenderer::PosedReach(const float* rows, int bones, Vector3 c, float reach) {
    // A vertex within `reach` of c is carried by a bone to within its stretch times `reach` of where the
    // bone puts c. The stretch is bounded by the root of the largest row sum of the columns' products
    // (the largest eigenvalue of AᵀA lies in one of its Gershgorin discs): exact for a turn and a scale.
    float farthest = reach;  // a vertex without weights stays where it is
    for (int b = 0; b < bones; ++b) {
        const float* r = rows + size_t(b) * kBoneTexels * 4;
        Vector3 col[3], moved;
        for (int j = 0; j < 3; ++j) col[j] = {r[j], r[4 + j], r[8 + j]};
        moved = {r[0] * c.x + r[1] * c.y + r[2] * c.z + r[3], r[4] * c.x + r[5] * c.y + r[6] * c.z + r[7],
                 r[8] * c.x + r[9] * c.y + r[10] * c.z + r[11]};
        float disc = 0;
        for (int i = 0; i < 3; ++i) {
            float row = 0;
            for (int j = 0; j < 3; ++j) row += std::fabs(Vector3::Dot(col[i], col[j]));
            disc = std::max(disc, row);
        }
        farthest = std::max(farthest, Vector3::Distance(moved, c) + std::sqrt(disc) * reach);
    }
    return farthest;
}

bool SkinnedRenderer::Seen(const Frustum& frustum, const engine::Transform& rig, const Matrix4x4& model,
                           const GpuMesh& g, const Palette& palette,
                           const std::vector<float>& weights) const {
    float shapes = 0;
    for (float w : weights) shapes += std::fabs(w) / 100.0f;
    Vector3 s = rig.LossyScale();
    float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    // A vertex moved by its shapes is no farther from the unposed box's middle than the reach from there
    // plus the shapes' weights times their largest offset.
    float reach = g.centerReach + shapes * g.shapeReach;
    if (g.weightsPositive && g.highestBone < palette.bones) {
        // The shader's bottom row is the weights' total, which the projection divides by: a vertex is drawn
        // at its bones' weighted average, round the box's middle.
        float posed = PosedReach(palette_.data() + size_t(palette.at) * 4, palette.bones, g.center, reach);
        // A thousandth more keeps the float rounding of the sums on the safe side.
        return frustum.SeesSphere(model.MultiplyPoint(g.center), posed * scale * 1.001f);
    }
    // Otherwise no farther from the rig's origin than the weights times (the largest bone translation plus
    // the largest bone scale times the vertex's reach); a vertex with no weights stays unposed.
    reach = g.reach + shapes * g.shapeReach;
    float posed = std::max(reach, g.weightSum * (palette.translation + palette.scale * reach));
    return frustum.SeesSphere(rig.Position(), posed * scale);
}

void SkinnedRenderer::Draw(const engine::Scene& /*scene*/, const SceneDrawContext& l) {
    ++frame_;
    drawCalls_ = 0;
    palette_.clear();
    paletteAt_.clear();
    for (auto& [_, group] : groups_) group.clear();
    blended_.clear();
    blendedData_.clear();
    const Frustum frustum = Frustum::Of(l.viewProj);
    for (engine::SkinnedMeshRenderer* r : engine::SkinnedMeshRenderer::Active()) {
        const engine::SkinnedMesh* mesh = r->GetSharedMesh();
        engine::Skeleton* skeleton = r->GetSkeleton();
        if (!mesh || !skeleton || mesh->mesh.indices.empty()) continue;
        const Palette& rig = PaletteOf(*skeleton);
        if (rig.at < 0) continue;
        int palette = rig.at;
        GpuMesh& g = Upload(*mesh);
        engine::Transform& t = skeleton->transform();
        Matrix4x4 model = Matrix4x4::TRS(t.Position(), t.Rotation(), t.LossyScale());
        if (!Seen(frustum, t, model, g, rig, r->BlendShapeWeights())) continue;
        // A closed body shows only its front faces, unless a bone turns part of it inside out; a body
        // mirrored as a whole winds the other way round.
        Faces faces = g.closed && !rig.mirrors ? FrontFaces(model) : Faces::Both;
        // A body with blend shapes mixed in on the CPU has vertices of its own, so it is a batch of one.
        GLuint blended = BlendedVao(*r, *mesh, g);
        const auto& weights = r->BlendShapeWeights();
        int shape = -1;
        if (!blended)
            for (size_t k = 0; k < weights.size() && k < mesh->blendShapes.size(); ++k)
                if (weights[k] != 0) shape = int(k);
        std::vector<float>& out = blended ? blendedData_ : groups_[{mesh->mesh.Version(), shape, faces}];
        AppendInstance(out, model, r->GetColor());
        out.push_back(float(palette));
        out.push_back(shape < 0 ? 0.0f : weights[size_t(shape)] / 100.0f);
        if (blended) blended_.push_back({blended, 0, g.count, blended_.size(), 1, faces});
    }
    batches_.clear();
    instances_.clear();
    for (auto& [key, group] : groups_) {
        if (group.empty()) continue;
        auto [version, shapeIndex, faces] = key;
        GpuMesh& g = meshes_[version];
        GLuint shape = shapeIndex < 0 ? 0 : ShapeBuffer(g, *meshOf_[version], shapeIndex);
        batches_.push_back({g.vao, shape, g.count, instances_.size() / kInstanceFloats,
                            group.size() / kInstanceFloats, faces});
        instances_.insert(instances_.end(), group.begin(), group.end());
    }
    const size_t firstBlended = instances_.size() / kInstanceFloats;
    instances_.insert(instances_.end(), blendedData_.begin(), blendedData_.end());
    for (Batch b : blended_) {
        b.first += firstBlended;
        batches_.push_back(b);
    }
    if (!batches_.empty()) DrawBatches(l);
    DropStale();
}

void SkinnedRenderer::DrawBatches(const SceneDrawContext& l) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances_.size() * sizeof(float)), instances_.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_TEXTURE_BUFFER, paletteBuffer_);
    glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(palette_.size() * sizeof(float)), palette_.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    // Unit 1, so the interface's textures on unit 0 stay bound.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_BUFFER, paletteTexture_);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, paletteBuffer_);

    glUseProgram(program_.Id());
    glUniform1i(u_.palette, 1);
    u_.lit.Set(l);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    for (const Batch& batch : batches_) {
        CullFor(batch.faces);
        glBindVertexArray(batch.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        const size_t base = batch.first * kInstanceFloats * sizeof(float);
        PointLitInstance(4, base, stride);
        glVertexAttribPointer(12, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + SceneRenderer::kInstanceFloats * sizeof(float)));
        // Without a shape the offsets read as the attributes' default, 0.
        for (GLuint a : {13u, 14u})
            batch.shape ? glEnableVertexAttribArray(a) : glDisableVertexAttribArray(a);
        if (batch.shape) {
            glBindBuffer(GL_ARRAY_BUFFER, batch.shape);
            glVertexAttribPointer(13, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
            glVertexAttribPointer(14, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                                  reinterpret_cast<void*>(3 * sizeof(float)));
        }
        glDrawElementsInstanced(GL_TRIANGLES, batch.count, GL_UNSIGNED_INT, nullptr,
                                GLsizei(batch.instances));
        ++drawCalls_;
    }
    CullFor(Faces::Both);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
}

void SkinnedRenderer::DropStale() {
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
            glDeleteBuffers(GLsizei(it->second.shapes.size()), it->second.shapes.data());
            std::erase_if(groups_, [&](const auto& group) { return std::get<0>(group.first) == it->first; });
            meshOf_.erase(it->first);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace bumpa::window
