#include "engine/ui/graphic.h"

#include <cassert>

#include "engine/scene/archive.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {

RectTransform& Graphic::rectTransform() const {
    auto* rt = GetComponent<RectTransform>();
    assert(rt && "a graphic's object has a RectTransform once it has woken up");
    return *rt;
}

Canvas* Graphic::canvas() const {
    return gameObject().GetComponentInParent<Canvas>();
}

bool Graphic::Raycast(Vector2 screen) const {
    return rectTransform().ContainsScreenPoint(screen);
}

void Graphic::Awake() {
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Graphic::Configure(Archive& a) {
    a.Field("color", color_).Field("raycastTarget", raycastTarget_);
}

}  // namespace engine
