#pragma once
// A canvas: the root of an interface hierarchy drawn over the scene. The root canvas covers the screen;
// its size in canvas units is the screen size divided by the scale factor that its CanvasScaler picks.
// A nested canvas with overrideSorting draws (and takes pointer events) at its own sorting order.
#include <cstdint>
#include <vector>

#include "engine/math/vector.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay = 0 };

class CanvasScaler;

class Canvas final : public Component {
public:
    BUMPA_COMPONENT(Canvas)

    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    bool OverrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool on) { overrideSorting_ = on; }
    RenderMode GetRenderMode() const { return renderMode_; }

    /// No canvas above this one.
    bool IsRootCanvas() const;
    /// The root canvas of this one's hierarchy (itself when it is a root).
    const Canvas& RootCanvas() const;
    /// The order this canvas draws at: its own for roots and overriding canvases, else its parent's.
    int EffectiveSortingOrder() const;
    /// Screen pixels per canvas unit, from the root canvas's CanvasScaler (1 without one).
    float ScaleFactor() const;
    /// The root canvas's layout: the whole screen.
    RectLayout RootLayout() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Configure(Archive& a) override;
    /// The canvases that are active and enabled, in no particular order.
    static const std::vector<Canvas*>& Active();

private:
    /// The root canvas and its scaler, asked for on every layout: found again only when the lookup
    /// stamp has moved.
    void FindRoot() const;

    mutable GameObject::LookupStamp rootStamp_;
    mutable const Canvas* root_ = nullptr;
    mutable const CanvasScaler* scaler_ = nullptr;
    int32_t activeSlot_ = -1;
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
};

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
/// How ScaleWithScreenSize meets a screen of another shape: blend the width and height matches, or
/// scale so the whole reference box fits inside the screen (Expand) or covers it (Shrink).
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

/// Picks the canvas scale factor so that a layout made for the reference resolution fits the screen.
class CanvasScaler final : public Component {
public:
    BUMPA_COMPONENT(CanvasScaler)

    ScaleMode UiScaleMode() const { return scaleMode_; }
    void SetUiScaleMode(ScaleMode m) { scaleMode_ = m; }
    Vector2 ReferenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(Vector2 r) { referenceResolution_ = r; }
    /// 0 matches the width, 1 the height; in between blends the two logarithmically.
    float MatchWidthOrHeight() const { return match_; }
    void SetMatchWidthOrHeight(float m) { match_ = m; }
    ScreenMatchMode MatchMode() const { return matchMode_; }
    void SetMatchMode(ScreenMatchMode m) { matchMode_ = m; }
    /// The factor in ConstantPixelSize mode.
    void SetScaleFactor(float f) { constantScale_ = f; }

    float ScaleFactorFor(float screenWidth, float screenHeight) const;

    void Configure(Archive& a) override;

private:
    ScaleMode scaleMode_ = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution_{1080, 1920};
    float match_ = 0.5f;
    ScreenMatchMode matchMode_ = ScreenMatchMode::MatchWidthOrHeight;
    float constantScale_ = 1.0f;
};

/// Fades and disables a whole subtree: alpha multiplies down, the flags combine with "and".
class CanvasGroup final : public Component {
public:
    BUMPA_COMPONENT(CanvasGroup)

    float Alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    bool BlocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool on) { blocksRaycasts_ = on; }

    void Configure(Archive& a) override {
        a.Field("alpha", alpha_)
            .Field("interactable", interactable_)
            .Field("blocksRaycasts", blocksRaycasts_);
    }

private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
};

}  // namespace engine
