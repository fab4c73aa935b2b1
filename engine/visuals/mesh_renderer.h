#pragma once
// Draws a mesh (a primitive or one a component builds) in one material colour.
#include <memory>
#include <vector>

#include "engine/math/color.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/visuals/mesh.h"

namespace engine {

/// What a renderer's surface looks like. Renderers may share one; `MeshRenderer::material()` gives a
/// renderer its own copy first.
struct Material {
    Color color = Color::White();
};

class MeshRenderer final : public Component {
public:
    BUMPA_COMPONENT(MeshRenderer)

    PrimitiveType Primitive() const { return primitive_; }
    /// Shows a primitive (and drops a run-time mesh).
    void SetPrimitive(PrimitiveType type);
    /// The mesh drawn: the run-time mesh when one is set, else the primitive.
    const Mesh& GetMesh() const;
    /// A run-time mesh this renderer draws; change it and call MarkChanged.
    Mesh& EditableMesh();
    bool HasCustomMesh() const { return custom_ != nullptr; }

    /// This renderer's own material (copied from a shared one on first use).
    Material& material();
    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    Color GetColor() const { return material_->color; }
    void SetColor(Color c) { material().color = c; }

    void Configure(Archive& a) override;
    void OnEnable() override;
    void OnDisable() override;
    /// The renderers that are active and enabled: what the window draws.
    static const std::vector<MeshRenderer*>& Active();

private:
    int32_t activeSlot_ = -1;
    PrimitiveType primitive_ = PrimitiveType::Box;
    std::shared_ptr<Mesh> custom_;
    std::shared_ptr<Material> material_ = std::make_shared<Material>();
    bool ownsMaterial_ = true;
};

/// A primitive in a data file: its name ("Box", "Sphere", "Capsule", "Cylinder", "Disc", "Plane") or its
/// number.
template <>
struct FieldCodec<PrimitiveType> {
    static nlohmann::json Write(const PrimitiveType& v, Archive&);
    static bool Read(const nlohmann::json& j, PrimitiveType& v, Archive&, std::string& e);
};

}  // namespace engine
