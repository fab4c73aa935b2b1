#pragma once
// The rectangle of an interface element, placed inside its parent's rectangle by anchors, a pivot, an
// anchored position and a size delta. Scale and rotation come from the object's Transform, and the
// anchored position *is* the Transform's local x and y, so a local-position tween and an
// anchored-position tween move the element alike.
//
// Canvas units are the canvas's own units (screen pixels divided by the canvas scale factor); screen
// pixels have their origin at the bottom-left, y up.
#include <array>
#include <vector>

#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + width, y + height}; }
    Vector2 Size() const { return {width, height}; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

/// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2D Translation(Vector2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2D Scaling(Vector2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine2D operator*(const Affine2D& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    /// The inverse; false when the transform collapses the plane (a scale of 0).
    bool Inverse(Affine2D& out) const;
};

/// Where an element is: its rectangle relative to its own pivot, in its own units, and the map from
/// those units to screen pixels.
struct RectLayout {
    Rect rect;
    Affine2D toScreen;

    std::array<Vector2, 4> ScreenCorners() const;  // bottom-left, top-left, top-right, bottom-right
    Rect ScreenBounds() const;
    bool ContainsScreenPoint(Vector2 screen) const;
};

class Canvas;

class RectTransform final : public Component {
public:
    BUMPA_COMPONENT(RectTransform)

    Vector2 AnchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
    Vector2 AnchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
    void SetAnchors(Vector2 min, Vector2 max) { anchorMin_ = min, anchorMax_ = max; }
    Vector2 Pivot() const { return pivot_; }
    void SetPivot(Vector2 v) { pivot_ = v; }
    Vector2 SizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }
    /// The pivot's offset from its anchor reference point, in the parent's canvas units.
    Vector2 AnchoredPosition() const;
    /// The setter anchored-position tweens drive.
    void SetAnchoredPosition(Vector2 v);

    /// The layout of this element now, from the root canvas down (the screen when there is no canvas).
    RectLayout Layout() const;
    /// The rectangle in its own units, relative to its pivot.
    Rect LocalRect() const { return Layout().rect; }
    /// The axis-aligned bounds on screen, in pixels.
    Rect ScreenRect() const { return Layout().ScreenBounds(); }
    /// The pivot on screen, in pixels.
    Vector2 ScreenPosition() const { return Layout().toScreen.Apply({0, 0}); }
    bool ContainsScreenPoint(Vector2 screen) const { return Layout().ContainsScreenPoint(screen); }

    /// The layout of a child inside `parent`, for whoever walks a hierarchy top-down.
    RectLayout LayoutIn(const RectLayout& parent) const;
    /// The layout of an object without a RectTransform: it fills its parent's rectangle.
    static RectLayout StretchedLayoutIn(const RectLayout& parent, const Transform& transform);

    void Configure(Archive& a) override;

private:
    // The objects from the canvas that starts the layout down to this one, with what each is laid out
    // by: asked on every pointer move, found again only when the lookup stamp has moved.
    struct ChainStep {
        const RectTransform* rect;
        const Transform* transform;
    };
    void FindChain() const;

    mutable GameObject::LookupStamp chainStamp_;
    mutable const Canvas* chainCanvas_ = nullptr;
    mutable std::vector<ChainStep> chain_;
    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
};

}  // namespace engine
