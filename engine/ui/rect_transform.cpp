/*
 * Works out where an interface element lies on screen. Layout() finds the chain of objects from
 * the topmost canvas down to the element, then places each step's rectangle inside the one before
 * and multiplies its local frame into the map to pixels. Corners, bounds and hit tests all work
 * from the resulting rectangle and map. Only the chain is cached: anchors, sizes and transforms
 * are read again on each call, so changing them needs no invalidation.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <vector>

#include "engine/platform/screen.h"
#include "engine/scene/archive.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {

bool Affine2D::Inverse(Affine2D& out) const {
    float det = a * d - b * c;
    // On failure `out` is left as it was.
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    out.a = d * inv;
    out.b = -b * inv;
    out.c = -c * inv;
    out.d = a * inv;
    // The translation uses the inverted axes just written, so it comes last, and `out` must not be
    // this object. With a = 2 and tx = 10, out.a is 0.5 and out.tx is -5: screen x 30 maps back to
    // 10.
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

std::array<Vector2, 4> RectLayout::ScreenCorners() const {
    Vector2 mn = rect.Min(), mx = rect.Max();
    return {toScreen.Apply(mn), toScreen.Apply({mn.x, mx.y}), toScreen.Apply(mx),
            toScreen.Apply({mx.x, mn.y})};
}

Rect RectLayout::ScreenBounds() const {
    auto c = ScreenCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    // Under rotation any corner can be the outermost, so all four are compared.
    for (auto& p : c) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectLayout::ContainsScreenPoint(Vector2 screen) const {
    Affine2D inv;
    if (!toScreen.Inverse(inv)) return false;
    // Testing in the element's own units keeps the hit exact when it is rotated or scaled.
    return rect.Contains(inv.Apply(screen));
}

Vector2 RectTransform::AnchoredPosition() const {
    Vector3 p = transform().LocalPosition();
    return {p.x, p.y};
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    Vector3 p = transform().LocalPosition();
    transform().SetLocalPosition({v.x, v.y, p.z});
}

namespace {

// Scale and rotation of the Transform seen from the front: the images of the local x and y axes.
Affine2D LocalFrame(const Transform& t, Vector2 pivotPosition) {
    Vector3 s = t.LocalScale();
    Quaternion q = t.LocalRotation();
    Vector3 ax = q * Vector3::Right() * s.x;
    Vector3 ay = q * Vector3::Up() * s.y;
    // Dropping z flattens the axes onto the screen: a turn of 60 degrees about y halves the width.
    return {ax.x, ax.y, ay.x, ay.y, pivotPosition.x, pivotPosition.y};
}

}  // namespace

RectLayout RectTransform::LayoutIn(const RectLayout& parent) const {
    Vector2 psize = parent.rect.Size();
    Vector2 pmin = parent.rect.Min();
    Vector2 amin{pmin.x + psize.x * anchorMin_.x, pmin.y + psize.y * anchorMin_.y};
    Vector2 amax{pmin.x + psize.x * anchorMax_.x, pmin.y + psize.y * anchorMax_.y};
    // The size delta adds to the span between the anchors. In a 200x100 parent with min (-100,
    // -50), anchors (0, 0) to (1, 0) and a delta of (-20, 30) give a size of 180x30.
    Vector2 size = (amax - amin) + sizeDelta_;
    Vector2 reference{amin.x + (amax.x - amin.x) * pivot_.x, amin.y + (amax.y - amin.y) * pivot_.y};
    Vector2 pivotPosition = reference + AnchoredPosition();
    RectLayout out;
    out.rect = {-size.x * pivot_.x, -size.y * pivot_.y, size.x, size.y};
    out.toScreen = parent.toScreen * LocalFrame(transform(), pivotPosition);
    return out;
}

RectLayout RectTransform::StretchedLayoutIn(const RectLayout& parent, const Transform& t) {
    Vector3 p = t.LocalPosition();
    RectLayout out;
    out.rect = parent.rect;
    out.toScreen = parent.toScreen * LocalFrame(t, {p.x, p.y});
    return out;
}

void RectTransform::FindChain() const {
    GameObject::LookupStamp now = GameObject::CurrentLookupStamp();
    if (chainStamp_ == now) return;
    chainStamp_ = now;
    chainCanvas_ = nullptr;
    chain_.clear();
    // Collected bottom-up; the topmost canvas starts the layout, so it and everything above it go.
    size_t keep = 0;
    for (const GameObject* o = &gameObject(); o; o = o->Parent()) {
        if (auto* canvas = o->GetComponent<Canvas>()) {
            chainCanvas_ = canvas;
            // Taken before this object is pushed, so the canvas's own object is cut off too. For
            // label, panel, canvas it is 2; for an element on the topmost canvas itself it is 0,
            // and Layout() returns the root layout.
            keep = chain_.size();
        }
        chain_.push_back({o->GetComponent<RectTransform>(), &o->transform()});
    }
    if (chainCanvas_) chain_.resize(keep);
    std::reverse(chain_.begin(), chain_.end());
}

RectLayout RectTransform::Layout() const {
    FindChain();
    RectLayout layout;
    if (chainCanvas_)
        layout = chainCanvas_->RootLayout();
    else
        layout.rect = {0, 0, float(Screen::Width()), float(Screen::Height())};
    for (const ChainStep& step : chain_)
        layout = step.rect ? step.rect->LayoutIn(layout) : StretchedLayoutIn(layout, *step.transform);
    return layout;
}

void RectTransform::Configure(Archive& a) {
    // The position lives in the Transform, so a local copy carries it: filled first for writing,
    // stored back after reading.
    Vector2 anchored = AnchoredPosition();
    a.Field("anchorMin", anchorMin_)
        .Field("anchorMax", anchorMax_)
        .Field("pivot", pivot_)
        .Field("sizeDelta", sizeDelta_)
        .Field("anchoredPosition", anchored);
    if (a.IsReading()) SetAnchoredPosition(anchored);
}

}  // namespace engine
