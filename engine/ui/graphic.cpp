/*
 * Looks up a graphic's RectTransform and canvas and keeps both until the GameObject version or
 * stamp they were found under moves on. Pointer hits are tested against that rectangle. Awake adds
 * a missing RectTransform, which rectTransform() dereferences, so it has to run before the first
 * layout or hit test.
 */
#include "engine/ui/graphic.h"

#include <cassert>

#include "engine/scene/archive.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {

RectTransform& Graphic::rectTransform() const {
    uint64_t now = GameObject::ComponentsVersion();
    if (!rect_ || rectVersion_ != now) {
        rect_ = GetComponent<RectTransform>();
        rectVersion_ = now;
    }
    assert(rect_ && "a graphic's object has a RectTransform once it has woken up");
    return *rect_;
}

Canvas* Graphic::canvas() const {
    GameObject::LookupStamp now = GameObject::CurrentLookupStamp();
    if (!(canvasStamp_ == now)) {
        canvas_ = gameObject().GetComponentInParent<Canvas>();
        canvasStamp_ = now;
    }
    return canvas_;
}

bool Graphic::Raycast(Vector2 screen) const {
    return rectTransform().ContainsScreenPoint(screen);
}

void Graphic::Awake() {
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Graphic::Configure(Archive& a) {
    a.Field("color", color_).Field("raycastTarget", raycastTarget_);
    // Reading writes the flag without SetRaycastTarget, so the version is raised here, even if the
    // value stayed the same.
    if (a.IsReading()) ++raycastTargetsVersion_;
}

}  // namespace engine
