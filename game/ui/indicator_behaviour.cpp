#include "game/ui/indicator_behaviour.h"

#include <cmath>

#include "engine/scene/transform.h"
#include "engine/tween/transform_tweens.h"

namespace Game::Scripts::UI {

namespace {

/// A flat ring in the x-z plane, outer diameter 1, facing up.
void BuildRing(engine::Mesh& m, float inner, int segments = 48) {
    m.Clear();
    for (int i = 0; i < segments; ++i) {
        float a = float(i) / float(segments) * 6.2831853f;
        float c = std::cos(a) * 0.5f, s = std::sin(a) * 0.5f;
        m.vertices.push_back({c, 0, s});
        m.vertices.push_back({c * inner, 0, s * inner});
        m.normals.push_back(engine::Vector3::Up());
        m.normals.push_back(engine::Vector3::Up());
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t o0 = uint32_t(2 * i), i0 = o0 + 1;
        uint32_t o1 = uint32_t(2 * ((i + 1) % segments)), i1 = o1 + 1;
        m.indices.insert(m.indices.end(), {o0, o1, i0, i0, o1, i1});
    }
    m.MarkChanged();
}

}  // namespace

void IndicatorBehaviour::Awake() {
    engine::MeshRenderer* ring = _renderer.Get();
    if (!ring) return;
    _indicatorMaterial = std::make_shared<engine::Material>(*ring->sharedMaterial());
    _initialColor = _indicatorMaterial->color;
    if (_ringWidth > 0 && !ring->HasCustomMesh()) BuildRing(ring->EditableMesh(), 1 - _ringWidth);
    ring->SetSharedMaterial(_indicatorMaterial);
    if (engine::MeshRenderer* inner = _innerRenderer.Get()) {
        if (_ringWidth > 0 && !inner->HasCustomMesh()) BuildRing(inner->EditableMesh(), 1 - _ringWidth);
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
    transform().SetLocalScale(_rest);
}

}  // namespace Game::Scripts::UI
