#pragma once
// Draws a skinned mesh on its rig: the window skins it on the GPU; headless, BakeMesh gives the same
// vertices on the CPU. Blend-shape weights are 0..100 by index and are used as they are, so an elastic
// tween that overshoots shows on the mesh. Every renderer has its own material from the start: tinting
// one character's garment changes no other.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/skinned_mesh.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/visuals/mesh_renderer.h"

namespace engine {

class Skeleton;

class SkinnedMeshRenderer final : public Component {
public:
    BUMPA_COMPONENT(SkinnedMeshRenderer)

    void Configure(Archive& a) override;

    /// The rig: the configured one, else the nearest Skeleton up the hierarchy.
    Skeleton* GetSkeleton() const;
    /// The mesh, built on first use from the builder named by `mesh`; null without a rig or builder (logged
    /// once).
    const SkinnedMesh* GetSharedMesh();
    const std::string& MeshName() const { return meshName_; }
    void SetMesh(std::string name);

    int BlendShapeCount();
    /// Out-of-range indices are refused with an error line; a weight may lie outside 0..100.
    void SetBlendShapeWeight(int index, float weight);
    float GetBlendShapeWeight(int index) const;
    const std::vector<float>& BlendShapeWeights() const { return weights_; }
    /// Changes whenever a weight changes, so a renderer re-blends only then.
    uint64_t BlendVersion() const { return blendVersion_; }

    /// The posed, blended mesh in the rig's model space.
    void BakeMesh(Mesh& out);

    void OnEnable() override;
    void OnDisable() override;
    /// The renderers active and enabled now, in no particular order: what the window draws.
    static const std::vector<SkinnedMeshRenderer*>& Active();

    Material& material() { return *material_; }
    Color GetColor() const { return material_->color; }
    void SetColor(Color c) { material_->color = c; }
    std::shared_ptr<Material> sharedMaterial() const { return sharedMaterial_; }

private:
    std::string meshName_;
    Ref<Skeleton> skeleton_;
    std::shared_ptr<const SkinnedMesh> mesh_;
    std::vector<float> weights_;
    uint64_t blendVersion_ = 1;
    bool reported_ = false;
    std::shared_ptr<Material> sharedMaterial_ = std::make_shared<Material>();
    std::shared_ptr<Material> material_ = std::make_shared<Material>();
    std::vector<Matrix4x4> skin_;
    int32_t activeSlot_ = -1;
};

}  // namespace engine
