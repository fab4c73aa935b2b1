/*
 * Holds what one renderer shows, a shape and a material, and stores primitive types in data files
 * by name. A run-time mesh, once made by EditableMesh, wins over the primitive in GetMesh until
 * SetPrimitive drops it. Colour writes go through material(), which first replaces a shared
 * material with a private copy. Enabling and disabling a renderer moves it in and out of the set
 * that Active returns.
 */
#include "engine/visuals/mesh_renderer.h"

#include <iterator>

#include "engine/core/active_set.h"

namespace engine {

namespace {
// Indexed by the enum's value in both directions, so the order must match PrimitiveType:
// "Cylinder" sits at index 3 because PrimitiveType::Cylinder is 3.
constexpr const char* kPrimitiveNames[] = {"Box", "Sphere", "Capsule", "Cylinder", "Disc", "Plane"};
constexpr int kPrimitiveCount = int(std::size(kPrimitiveNames));
}  // namespace

nlohmann::json FieldCodec<PrimitiveType>::Write(const PrimitiveType& v, Archive&) {
    int i = int(v);
    return i >= 0 && i < kPrimitiveCount ? nlohmann::json(kPrimitiveNames[i]) : nlohmann::json(i);
}

// On failure only `e` is set; `v` keeps the value it had.
bool FieldCodec<PrimitiveType>::Read(const nlohmann::json& j, PrimitiveType& v, Archive&, std::string& e) {
    if (j.is_string()) {
        for (int i = 0; i < kPrimitiveCount; ++i)
            if (j.get<std::string>() == kPrimitiveNames[i]) return v = PrimitiveType(i), true;
        return e = "unknown primitive '" + j.get<std::string>() +
                   "' (Box, Sphere, Capsule, Cylinder, Disc or Plane)",
               false;
    }
    // A number outside the list would index past the primitive table when drawn.
    if (!j.is_number_integer() || j.get<int64_t>() < 0 || j.get<int64_t>() >= kPrimitiveCount)
        return e = "expected a primitive name or a number from 0 to 5", false;
    v = PrimitiveType(j.get<int>());
    return true;
}

void MeshRenderer::OnEnable() {
    ActiveSet<MeshRenderer>::Of().Add(*this, activeSlot_);
}
void MeshRenderer::OnDisable() {
    ActiveSet<MeshRenderer>::Of().Remove(activeSlot_);
}
const std::vector<MeshRenderer*>& MeshRenderer::Active() {
    return ActiveSet<MeshRenderer>::Of().Items();
}

void MeshRenderer::SetPrimitive(PrimitiveType type) {
    primitive_ = type;
    custom_.reset();
}

const Mesh& MeshRenderer::GetMesh() const {
    if (custom_) return *custom_;
    return *Mesh::Primitive(primitive_);
}

// The new mesh starts empty, not as a copy of the primitive, and GetMesh returns it from then on.
Mesh& MeshRenderer::EditableMesh() {
    if (!custom_) {
        custom_ = std::make_shared<Mesh>();
        custom_->MarkChanged();
    }
    return *custom_;
}

Material& MeshRenderer::material() {
    if (!ownsMaterial_) {
        material_ = std::make_shared<Material>(*material_);
        ownsMaterial_ = true;
    }
    return *material_;
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    // Keeps material_ non-null, which GetColor, material() and Configure rely on when they
    // dereference it.
    if (!m) m = std::make_shared<Material>();
    material_ = std::move(m);
    ownsMaterial_ = false;
}

void MeshRenderer::Configure(Archive& a) {
    // Going through a local means that saving does not make a private copy of a shared material;
    // only reading does.
    Color color = material_->color;
    a.Field("primitive", primitive_).Field("color", color);
    if (a.IsReading()) material().color = color;
}

}  // namespace engine
