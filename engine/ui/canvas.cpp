/*
 * Finds the root of a canvas hierarchy and works out how canvas units map to screen pixels.
 * FindRoot caches the root and its scaler; ScaleFactor passes the screen size to that scaler, and
 * RootLayout builds the centred rectangle and its transform from the result. Sorting order is
 * resolved separately, by walking up the parents on each call.
 */
#include "engine/ui/canvas.h"

#include <algorithm>

#include <cmath>

#include "engine/core/active_set.h"
#include "engine/platform/screen.h"
#include "engine/scene/archive.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {
const Canvas* ParentCanvas(const Canvas& c) {
    // Searching from the parent object keeps the canvas from finding itself, which would make
    // FindRoot loop forever.
    const GameObject* parent = c.gameObject().Parent();
    return parent ? parent->GetComponentInParent<Canvas>() : nullptr;
}
}  // namespace

void Canvas::FindRoot() const {
    GameObject::LookupStamp now = GameObject::CurrentLookupStamp();
    if (rootStamp_ == now) return;
    rootStamp_ = now;
    const Canvas* c = this;
    while (const Canvas* p = ParentCanvas(*c)) c = p;
    root_ = c;
    // Null when the root has no scaler; ScaleFactor then gives 1.
    scaler_ = c->GetComponent<CanvasScaler>();
}

bool Canvas::IsRootCanvas() const {
    FindRoot();
    return root_ == this;
}

const Canvas& Canvas::RootCanvas() const {
    FindRoot();
    return *root_;
}

int Canvas::EffectiveSortingOrder() const {
    const Canvas* c = this;
    // Stops at the first overriding canvas or at the root, whose own order counts even without the
    // flag.
    while (!c->overrideSorting_) {
        const Canvas* p = ParentCanvas(*c);
        if (!p) break;
        c = p;
    }
    return c->sortingOrder_;
}

float Canvas::ScaleFactor() const {
    FindRoot();
    if (!scaler_) return 1.0f;
    return scaler_->ScaleFactorFor(float(Screen::Width()), float(Screen::Height()));
}

RectLayout Canvas::RootLayout() const {
    float f = ScaleFactor();
    float w = float(Screen::Width()), h = float(Screen::Height());
    RectLayout out;
    // The origin is the screen's centre. A 1080x1920 screen at factor 2 gives a 540x960 rectangle
    // starting at (-270, -480), a corner that toScreen scales and then shifts to pixel (0, 0).
    out.rect = {-w / f * 0.5f, -h / f * 0.5f, w / f, h / f};
    out.toScreen = Affine2D::Translation({w * 0.5f, h * 0.5f}) * Affine2D::Scaling({f, f});
    return out;
}

void Canvas::OnEnable() {
    ActiveSet<Canvas>::Of().Add(*this, activeSlot_);
}
void Canvas::OnDisable() {
    ActiveSet<Canvas>::Of().Remove(activeSlot_);
}
const std::vector<Canvas*>& Canvas::Active() {
    return ActiveSet<Canvas>::Of().Items();
}

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Canvas::Configure(Archive& a) {
    a.Field("sortingOrder", sortingOrder_)
        .Field("overrideSorting", overrideSorting_)
        .Field("renderMode", renderMode_);
}

float CanvasScaler::ScaleFactorFor(float screenWidth, float screenHeight) const {
    // A zero or negative factor falls back to 1, as RootLayout divides by the result.
    if (scaleMode_ == ScaleMode::ConstantPixelSize) return constantScale_ > 0 ? constantScale_ : 1.0f;
    if (referenceResolution_.x <= 0 || referenceResolution_.y <= 0) return 1.0f;
    float fw = screenWidth / referenceResolution_.x, fh = screenHeight / referenceResolution_.y;
    // With a 1080x1920 reference on a 2160x1920 screen the ratios are 2 and 1, so Expand picks 1
    // and Shrink picks 2.
    if (matchMode_ == ScreenMatchMode::Expand) return std::min(fw, fh);
    if (matchMode_ == ScreenMatchMode::Shrink) return std::max(fw, fh);
    // Blending in log space keeps the factor symmetric: twice as wide and half as tall at 0.5 gives 1.
    float lw = std::log2(screenWidth / referenceResolution_.x);
    float lh = std::log2(screenHeight / referenceResolution_.y);
    float m = match_ < 0 ? 0 : (match_ > 1 ? 1 : match_);
    // On that same screen the logs are 1 and 0, so a match of 0.5 gives 2^0.5, about 1.41.
    return std::exp2(lw + (lh - lw) * m);
}

void CanvasScaler::Configure(Archive& a) {
    a.Field("uiScaleMode", scaleMode_)
        .Field("referenceResolution", referenceResolution_)
        .Field("matchWidthOrHeight", match_)
        .Field("screenMatchMode", matchMode_)
        .Field("scaleFactor", constantScale_);
}

}  // namespace engine
