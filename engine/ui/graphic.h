#pragma once
// The base of everything a canvas draws: a colour and whether the element catches the pointer.
#include "engine/math/color.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Canvas;

class Graphic : public Component {
public:
    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    /// Colour and alpha tweens go through these.
    float Alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) {
        if (on != raycastTarget_) ++raycastTargetsVersion_;
        raycastTarget_ = on;
    }
    /// Counts every change of any graphic's raycast-target flag in the process: the pointer's walk keeps
    /// which parts of an interface hold no target while it stays.
    static uint64_t RaycastTargetsVersion() { return raycastTargetsVersion_; }

    /// The RectTransform beside this graphic; added on Awake when the object has none.
    RectTransform& rectTransform() const;
    /// The nearest canvas above (or on) this object, or null.
    Canvas* canvas() const;
    /// Whether a pointer at `screen` hits this graphic (inside its rectangle).
    virtual bool Raycast(Vector2 screen) const;

    void Awake() override;
    void Configure(Archive& a) override;

protected:
    Color color_ = Color::White();

private:
    static inline uint64_t raycastTargetsVersion_ = 0;
    bool raycastTarget_ = true;
    // Both are asked many times a frame (layouts, labels, the renderer): found again only when some
    // component came or went, or (for the canvas) some object moved, anywhere in the scene.
    mutable RectTransform* rect_ = nullptr;
    mutable uint64_t rectVersion_ = ~0ull;
    mutable Canvas* canvas_ = nullptr;
    mutable GameObject::LookupStamp canvasStamp_;
};

}  // namespace engine
