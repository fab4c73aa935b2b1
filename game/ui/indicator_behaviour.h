#pragma once
// The ring on the ground under the player that tells whether a jump target is in reach: green with a
// pulsing inner ring while one is, its own colour otherwise.
#include "engine/math/color.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/visuals/mesh_renderer.h"

namespace Game::Scripts::UI {

class IndicatorBehaviour : public engine::Component {
public:
    BUMPA_COMPONENT(IndicatorBehaviour)

    static constexpr engine::Color kTargetColor{0.2f, 0.9f, 0.35f, 1};

    /// Green and pulsing while `target`, plain otherwise.
    void ChangeColor(bool target);
    /// Shows or hides the ring.
    void Toggle(bool toggle);
    engine::GameObject* Content() const { return _content.Get(); }
    bool IsLocked() const { return _locked; }
    engine::Color CurrentColor() const {
        return _indicatorMaterial ? _indicatorMaterial->color : _initialColor;
    }

    void Awake() override;
    void Configure(engine::Archive& a) override {
        a.Field("_renderer", _renderer)
            .Field("_innerRenderer", _innerRenderer)
            .Field("_content", _content)
            .Field("_animator", _animator)
            .Field("_ringWidth", _ringWidth);
    }

private:
    engine::Ref<engine::MeshRenderer> _renderer;
    engine::Ref<engine::MeshRenderer> _innerRenderer;
    engine::Ref<engine::GameObject> _content;
    /// The pulsing part: shown only while a target is in reach.
    engine::Ref<engine::GameObject> _animator;
    /// The band of the ring, as a fraction of its radius (0: a full disc).
    float _ringWidth = 0.22f;
    std::shared_ptr<engine::Material> _indicatorMaterial;
    engine::Color _initialColor = engine::Color::White();
    bool _locked = false;
};

/// Swells and shrinks its object for as long as it is active.
class PulseBehaviour : public engine::Component {
public:
    BUMPA_COMPONENT(PulseBehaviour)

    void OnEnable() override;
    void OnDisable() override;
    void Configure(engine::Archive& a) override { a.Field("scale", _scale).Field("period", _period); }

private:
    float _scale = 1.25f;
    float _period = 0.45f;
    engine::Vector3 _rest = engine::Vector3::One();
};

}  // namespace Game::Scripts::UI
