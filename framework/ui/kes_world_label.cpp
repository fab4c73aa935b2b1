#include "framework/ui/kes_world_label.h"

#include "engine/app/runtime.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"

namespace KestroUI {

namespace {

engine::Canvas* FirstRootCanvas() {
    if (!engine::Runtime::Exists()) return nullptr;
    for (engine::Canvas* c : engine::Runtime::Current().scene().FindAllActive<engine::Canvas>())
        if (c->IsRootCanvas()) return c;
    return nullptr;
}

engine::Text* MakeText(engine::Transform& parent, const std::string& name) {
    engine::GameObject* o = engine::GameObject::Create(name, &parent);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetSizeDelta({900, 240});
    auto* text = o->AddComponent<engine::Text>();
    text->SetAlignment(engine::TextAnchor::MiddleCenter);
    text->SetRaycastTarget(false);
    return text;
}

}  // namespace

engine::Text* KesWorldLabel::Element() {
    if (engine::Text* t = _element.Get()) return t;
    engine::Canvas* canvas = FirstRootCanvas();
    if (!canvas) return nullptr;
    // Beneath the panels: the first children of the canvas draw first.
    if (_outline) {
        _shadow = MakeText(canvas->transform(), Name() + " (label shadow)");
        _shadow->transform().SetAsFirstSibling();
    }
    _element = MakeText(canvas->transform(), Name() + " (label)");
    _element->transform().SetSiblingIndex(_outline ? 1 : 0);
    Place();
    return _element.Get();
}

void KesWorldLabel::SetText(std::string t) {
    _text = std::move(t);
    Place();
}

void KesWorldLabel::SetColor(engine::Color c) {
    _color = c;
    Place();
}

void KesWorldLabel::SetAlpha(float a) {
    _color.a = a;
    Place();
}

bool KesWorldLabel::ScreenPosition(engine::Vector2& out) const {
    out = _screen;
    return _visible;
}

void KesWorldLabel::OnEnable() {
    Element();
    Place();
}

void KesWorldLabel::OnDisable() {
    for (engine::Text* t : {_element.Get(), _shadow.Get()})
        if (t) t->gameObject().SetActive(false);
}

void KesWorldLabel::OnDestroy() {
    for (engine::Text* t : {_element.Get(), _shadow.Get()})
        if (t) engine::Destroy(&t->gameObject());
}

void KesWorldLabel::LateUpdate() {
    Element();
    Place();
}

void KesWorldLabel::Place() {
    engine::Text* text = _element.Get();
    if (!text) return;
    engine::Camera* cam = engine::Camera::main();
    _visible = false;
    if (cam && IsActiveAndEnabled()) {
        engine::Vector3 p = cam->WorldToScreenPoint(transform().Position());
        _visible = p.z > 0;
        _screen = {p.x, p.y};
    }
    engine::Canvas* canvas = text->canvas();
    float scaleFactor = canvas ? canvas->ScaleFactor() : 1;
    float size = _fontSize * transform().LossyScale().x;
    engine::Vector2 at = _screen / (scaleFactor > 0 ? scaleFactor : 1);
    bool show = _visible && !_text.empty() && size > 0.5f;
    auto apply = [&](engine::Text* t, engine::Color color, engine::Vector2 offset) {
        if (!t) return;
        t->gameObject().SetActive(show);
        t->SetText(_text);
        t->SetFontSize(size);
        t->SetFontStyle(_bold ? engine::FontStyle::Bold : engine::FontStyle::Normal);
        t->SetColor(color);
        t->rectTransform().SetAnchoredPosition(at + offset);
    };
    apply(_shadow.Get(), {0.1f, 0.07f, 0.2f, _color.a * 0.55f}, {size * 0.05f, -size * 0.07f});
    apply(text, _color, {});
}

}  // namespace KestroUI
