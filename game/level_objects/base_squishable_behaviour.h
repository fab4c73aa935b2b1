#pragma once
// An object on the platform that characters jump onto and squash. A jumper at least its level bursts it
// and grows; a lighter one bounces off and the object is free again. Squishables that lie close
// together link up, so that a jumper can bounce from one to the next.
#include <vector>

#include "engine/math/color.h"
#include "engine/scene/archive.h"
#include "engine/scene/transform.h"
#include "engine/visuals/mesh_renderer.h"
#include "game/level_objects/base_interactable_behaviour.h"
#include "game/level_objects/ijump_target.h"

namespace Game::Scripts::LevelObjects {

class BaseSquishableBehaviour : public BaseInteractableBehaviour, public Characters::IJumpTarget {
public:
    /// Objects farther apart than this (or exactly this far) do not link.
    static constexpr float kLinkDistance = 6.0f;

    Characters::IJumpTarget* ConnectedTarget() const override;
    engine::Transform& transform() const override { return Component::transform(); }
    engine::Transform* JumpDestination() const override { return _jumpDestination.Get(); }
    int Level() const override { return _level; }
    bool CanBeJumpedOn() const override;
    bool IsBuffer() const override { return true; }
    void OnJumpStart() override { Reserve(); }
    void OnJumpComplete(Characters::IJumpTarget* jumpingTransform, Action onComplete) override;

    void OnInteractableSpawned(BaseInteractableBehaviour* interactableBehaviour) override;

    /// The colour of the chosen primary material.
    engine::Color Color() const { return _color; }
    float SquishValue() const { return _squishValue; }
    /// Clamped to 0..1; moves the sitting point with it.
    void SetSquishValue(float value);

    virtual void Initialize();
    virtual void Dispose() {}

    void Awake() override { Initialize(); }
    void OnEnable() override { RemoveReserve(); }
    void OnDestroy() override { Dispose(); }
    void Configure(engine::Archive& a) override;

protected:
    virtual void UpdateSittingPointPosition(float /*value*/) {}
    virtual void Squish(Action onComplete) = 0;
    virtual void Explode() = 0;
    engine::Transform* SittingPoint() const { return _sittingPoint.Get(); }
    engine::MeshRenderer* Renderer() const { return _skinnedMeshRenderer.Get(); }

    int _level = 2;

private:
    void TakeRandomMaterialSet();
    void UpdateConnectedTarget();

    engine::Ref<engine::MeshRenderer> _skinnedMeshRenderer;
    /// The second material slot's renderer (our renderers draw one material each).
    engine::Ref<engine::MeshRenderer> _secondaryRenderer;
    engine::Ref<engine::Transform> _jumpDestination;
    engine::Ref<engine::Transform> _sittingPoint;
    std::vector<engine::Color> _primaryMaterialList;
    std::vector<engine::Color> _secondaryMaterialList;
    /// Held by handle: a linked object may go away before the next link search.
    engine::Ref<engine::Component> _connectedTarget;
    engine::Color _color{0, 0, 0, 0};
    float _squishValue = 0;
};

}  // namespace Game::Scripts::LevelObjects
