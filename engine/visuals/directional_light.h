#pragma once
// The sun: light along the object's forward direction, plus the ambient light that fills the shadows.
#include <cstdint>
#include <vector>

#include "engine/math/color.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"

namespace engine {

class DirectionalLight final : public Component {
public:
    BUMPA_COMPONENT(DirectionalLight)

    /// The first, by creation order, of the lights that are active and enabled.
    static DirectionalLight* main();
    void OnEnable() override;
    void OnDisable() override;

    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    float Intensity() const { return intensity_; }
    void SetIntensity(float i) { intensity_ = i; }
    Color AmbientColor() const { return ambient_; }
    void SetAmbientColor(Color c) { ambient_ = c; }

    void Configure(Archive& a) override {
        a.Field("color", color_).Field("intensity", intensity_).Field("ambientColor", ambient_);
    }

private:
    int32_t activeSlot_ = -1;
    Color color_{1, 0.97f, 0.92f, 1};
    float intensity_ = 0.75f;
    Color ambient_{0.52f, 0.55f, 0.62f, 1};
};

/// Asks for a soft round shadow on the ground under the object (characters, balls).
class ShadowCaster final : public Component {
public:
    BUMPA_COMPONENT(ShadowCaster)

    /// Radius on the ground when the object stands on it; the shadow shrinks and fades as it rises.
    float Radius() const { return radius_; }
    void SetRadius(float r) { radius_ = r; }
    float Opacity() const { return opacity_; }
    void SetOpacity(float o) { opacity_ = o; }
    /// The height of the ground the shadow falls on, in world units.
    float GroundHeight() const { return groundHeight_; }
    void SetGroundHeight(float y) { groundHeight_ = y; }

    void OnEnable() override;
    void OnDisable() override;
    /// The shadow casters that are active and enabled.
    static const std::vector<ShadowCaster*>& Active();

    void Configure(Archive& a) override {
        a.Field("radius", radius_).Field("opacity", opacity_).Field("groundHeight", groundHeight_);
    }

private:
    int32_t activeSlot_ = -1;
    float radius_ = 0.6f;
    float opacity_ = 0.35f;
    float groundHeight_ = 0.0f;
};

}  // namespace engine
