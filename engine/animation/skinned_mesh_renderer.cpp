/*
 * Ties a named mesh to a rig and holds the blend weights and colour of one character part. The
 * mesh is fetched lazily through GetSharedMesh, which also sizes the weight list, so methods that
 * need the shapes go through it. Changing the mesh name or reading new settings drops the cached
 * mesh. BakeMesh joins the pieces: it takes the rig's skin matrices and lets the mesh blend and
 * skin itself into the caller's buffer.
 */
#include "engine/animation/skinned_mesh_renderer.h"

#include <fmt/format.h>

#include "engine/animation/skeleton.h"
#include "engine/core/active_set.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"

namespace engine {

void SkinnedMeshRenderer::Configure(Archive& a) {
    // Starting from the shared colour means that writing stores it, not a tint set on this
    // renderer through SetColor.
    Color color = sharedMaterial_->color;
    a.Field("mesh", meshName_).Field("skeleton", skeleton_).Field("color", color);
    a.Field("blendShapeWeights", weights_);
    if (a.IsReading()) {
        // The template's colour is the shared material; the copy each renderer gets is its own.
        sharedMaterial_ = std::make_shared<Material>(Material{color});
        material_ = std::make_shared<Material>(*sharedMaterial_);
        mesh_.reset();
        // Reading may have replaced the weights without SetBlendShapeWeight, so anything comparing
        // versions must see a change.
        ++blendVersion_;
    }
}

Skeleton* SkinnedMeshRenderer::GetSkeleton() const {
    if (Skeleton* s = skeleton_.Get()) return s;
    return gameObject().GetComponentInParent<Skeleton>();
}

void SkinnedMeshRenderer::SetMesh(std::string name) {
    meshName_ = std::move(name);
    mesh_.reset();
    // Lets a failure with the new name be logged once again.
    reported_ = false;
}

const SkinnedMesh* SkinnedMeshRenderer::GetSharedMesh() {
    if (mesh_) return mesh_.get();
    Skeleton* skeleton = GetSkeleton();
    // Without a mesh the lookup is repeated on each call, so a builder or rig that turns up later
    // is still picked up.
    if (skeleton) mesh_ = SkinnedMeshLibrary::Get(meshName_, *skeleton);
    if (!mesh_) {
        if (!reported_)
            Log::Error(fmt::format("SkinnedMeshRenderer on '{}': {}", Name(),
                                   skeleton ? "no mesh builder named '" + meshName_ + "'" : "no skeleton"));
        reported_ = true;
        return nullptr;
    }
    // The list only grows: configured weights survive, new shapes start at 0, and surplus weights
    // stay after a switch to a mesh with fewer shapes.
    if (weights_.size() < mesh_->blendShapes.size()) weights_.resize(mesh_->blendShapes.size(), 0.0f);
    return mesh_.get();
}

int SkinnedMeshRenderer::BlendShapeCount() {
    const SkinnedMesh* m = GetSharedMesh();
    return m ? int(m->blendShapes.size()) : 0;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    // BlendShapeCount does more than check the range: it fetches the mesh, which makes weights_
    // long enough for the access below.
    if (index < 0 || index >= BlendShapeCount()) {
        Log::Error(fmt::format("SkinnedMeshRenderer on '{}': no blend shape {} (the mesh has {})", Name(),
                               index, BlendShapeCount()));
        return;
    }
    // An unchanged weight keeps the version, sparing a needless re-blend.
    if (weights_[index] == weight) return;
    weights_[index] = weight;
    ++blendVersion_;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    return index >= 0 && index < int(weights_.size()) ? weights_[index] : 0.0f;
}

void SkinnedMeshRenderer::BakeMesh(Mesh& out) {
    // Cleared before the lookup, so a renderer without a mesh leaves an empty result instead of
    // the previous one.
    out.Clear();
    const SkinnedMesh* m = GetSharedMesh();
    if (!m) return;
    GetSkeleton()->ComputeSkinMatrices(skin_);
    // Skinning fills positions and normals only, so the triangle indices are copied separately.
    m->Skin(weights_, skin_, out.vertices, out.normals);
    out.indices = m->mesh.indices;
    out.MarkChanged();
}

void SkinnedMeshRenderer::OnEnable() {
    // Add and Remove work on the same activeSlot_, so the two calls must stay paired on one
    // renderer.
    ActiveSet<SkinnedMeshRenderer>::Of().Add(*this, activeSlot_);
}
void SkinnedMeshRenderer::OnDisable() {
    ActiveSet<SkinnedMeshRenderer>::Of().Remove(activeSlot_);
}
const std::vector<SkinnedMeshRenderer*>& SkinnedMeshRenderer::Active() {
    return ActiveSet<SkinnedMeshRenderer>::Of().Items();
}

}  // namespace engine
