/*
 * Colours the ground ring by whether a target is in reach and pulses an object by scaling it.
 * Awake gives both rings one private material, so a single colour change in ChangeColor reaches
 * both.
 */
#include "game/ui/indicator_behaviour.h"

#include <cmath>

#include "engine/scene/transform.h"
#include "engine/tween/transform_tweens.h"

namespace Game::Scripts::UI {

void IndicatorBehaviour::Awake() {
    engine::MeshRenderer* ring = _renderer.Get();
    if (!ring) return;
    // A copy, since recolouring the shared material would tint everything else that uses it.
    _indicatorMaterial = std::make_shared<engine::Material>(*ring->sharedMaterial());
    _initialColor = _indicatorMaterial->color;
    // A width of 0.22 gives an inner radius of 0.78; a custom mesh is left alone.
    if (_ringWidth > 0 && !ring->HasCustomMesh())
        ring->EditableMesh() = engine::Mesh::FlatRing(1 - _ringWidth);
    ring->SetSharedMaterial(_indicatorMaterial);
    if (engine::MeshRenderer* inner = _innerRenderer.Get()) {
        if (_ringWidth > 0 && !inner->HasCustomMesh())
            inner->EditableMesh() = engine::Mesh::FlatRing(1 - _ringWidth);
        inner->SetSharedMaterial(_indicatorMaterial);
    }
    if (engine::GameObject* pulse = _animator.Get()) pulse->SetActive(false);
}

void IndicatorBehaviour::ChangeColor(bool target) {
    _locked = target;
    if (_indicatorMaterial) _indicatorMaterial->color = target ? kTargetColor : _initialColor;
    if (engine::GameObject* pulse = _animator.Get()) pulse->SetActive(target);
}

void IndicatorBehaviour::Toggle(bool toggle) {
    if (engine::GameObject* content = _content.Get()) content->SetActive(toggle);
}

void PulseBehaviour::OnEnable() {
    _rest = transform().LocalScale();
    engine::DoScale(transform(), _rest * _scale, _period)
        .SetEase(engine::Ease::InOutSine)
        .SetLoops(-1, engine::LoopType::Yoyo);
}

void PulseBehaviour::OnDisable() {
    engine::DoKill(transform());
    // Without this, a pulse stopped at 1.25 would take that as its rest size when enabled again
    // and swell to 1.5625.
    transform().SetLocalScale(_rest);
}

}  // namespace Game::Scripts::UI
