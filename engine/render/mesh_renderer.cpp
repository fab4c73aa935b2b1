/*
 * Chooses a renderer's mesh, custom before primitive, and gives it a private material copy on
 * first mutable access.
 */
#include "engine/render/mesh_renderer.h"

namespace engine {

void MeshRenderer::SetPrimitive(PrimitiveType type) {
    primitive_ = type;
    custom_.reset();
}

const Mesh& MeshRenderer::GetMesh() const {
    if (custom_) return *custom_;
    return *Mesh::Primitive(primitive_);
}

Mesh& MeshRenderer::EditableMesh() {
    if (!custom_) {
        custom_ = std::make_shared<Mesh>();
        custom_->MarkChanged();
    }
    return *custom_;
}

Material& MeshRenderer::material() {
    // Copying first keeps an edit made here from reaching other holders of the shared material.
    if (!ownsMaterial_) {
        material_ = std::make_shared<Material>(*material_);
        ownsMaterial_ = true;
    }
    return *material_;
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (!m) m = std::make_shared<Material>();
    material_ = std::move(m);
    ownsMaterial_ = false;
}

void MeshRenderer::Configure(Archive& a) {
    Color color = material_->color;
    a.Field("primitive", primitive_).Field("color", color);
    // Only reading takes the private copy, so writing leaves a shared material shared.
    if (a.IsReading()) material().color = color;
}

}  // namespace engine
