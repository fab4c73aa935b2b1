#include "framework/ui/kes_world_label.h"

#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/visuals/camera.h"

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

engine::Image* MakeImage(engine::Transform& parent, const std::string& name) {
    engine::GameObject* o = engine::GameObject::Create(name, &parent);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    auto* image = o->AddComponent<engine::Image>();
    image->SetRaycastTarget(false);
    return image;
}

// A flag is 4:3 and a little shorter than the capitals beside it.
constexpr float kFlagHeight = 0.72f, kFlagAspect = 4.0f / 3.0f, kFlagGap = 0.22f, kFrame = 0.06f;
// Before the renderer has measured the text (and headless), its width in font sizes is guessed.
constexpr float kGuessedLetterWidth = 0.58f;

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
    int index = _outline ? 1 : 0;
    _element->transform().SetSiblingIndex(index);
    _flagFrame = MakeImage(canvas->transform(), Name() + " (label flag frame)");
    _flagFrame->transform().SetSiblingIndex(++index);
    _flagFrame->SetColor({0.1f, 0.07f, 0.2f, 0.55f});
    _flagElement = MakeImage(canvas->transform(), Name() + " (label flag)");
    _flagElement->transform().SetSiblingIndex(++index);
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

void KesWorldLabel::SetFlag(engine::Sprite flag) {
    _flag = std::move(flag);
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
    for (engine::Graphic* g :
         {static_cast<engine::Graphic*>(_element.Get()), static_cast<engine::Graphic*>(_shadow.Get()),
          static_cast<engine::Graphic*>(_flagElement.Get()), static_cast<engine::Graphic*>(_flagFrame.Get())})
        if (g) g->gameObject().SetActive(false);
}

void KesWorldLabel::OnDestroy() {
    for (engine::Graphic* g :
         {static_cast<engine::Graphic*>(_element.Get()), static_cast<engine::Graphic*>(_shadow.Get()),
          static_cast<engine::Graphic*>(_flagElement.Get()), static_cast<engine::Graphic*>(_flagFrame.Get())})
        if (g) engine::Destroy(&g->gameObject());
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
    bool flag = show && !_flag.Empty();
    // With a flag, the pair [flag] [text] is centred on the point: the text moves right by half of what
    // the flag takes, the flag sits left of the text.
    float textWidth = text->RenderedWidth() > 0 ? text->RenderedWidth()
                                                : kGuessedLetterWidth * static_cast<float>(_text.size());
    float flagWidth = kFlagHeight * kFlagAspect;
    engine::Vector2 textAt = at, flagAt = at;
    if (flag) {
        textAt.x += (flagWidth + kFlagGap) * size * 0.5f;
        flagAt.x -= (textWidth + kFlagGap) * size * 0.5f;
    }
    auto apply = [&](engine::Text* t, engine::Color color, engine::Vector2 offset) {
        if (!t) return;
        t->gameObject().SetActive(show);
        t->SetText(_text);
        t->SetFontSize(size);
        t->SetFontStyle(_bold ? engine::FontStyle::Bold : engine::FontStyle::Normal);
        t->SetColor(color);
        t->rectTransform().SetAnchoredPosition(textAt + offset);
    };
    apply(_shadow.Get(), {0.1f, 0.07f, 0.2f, _color.a * 0.55f}, {size * 0.05f, -size * 0.07f});
    apply(text, _color, {});
    if (engine::Image* frame = _flagFrame.Get()) {
        frame->gameObject().SetActive(flag);
        float border = kFrame * size;
        frame->rectTransform().SetSizeDelta({flagWidth * size + 2 * border, kFlagHeight * size + 2 * border});
        frame->rectTransform().SetAnchoredPosition(flagAt + engine::Vector2{size * 0.03f, -size * 0.04f});
        frame->SetCornerRadius(border * 2);
        frame->SetColor({0.1f, 0.07f, 0.2f, _color.a * 0.55f});
    }
    if (engine::Image* image = _flagElement.Get()) {
        image->gameObject().SetActive(flag);
        if (!(image->GetSprite() == _flag)) image->SetSprite(_flag);
        image->rectTransform().SetSizeDelta({flagWidth * size, kFlagHeight * size});
        image->rectTransform().SetAnchoredPosition(flagAt);
        image->SetColor({1, 1, 1, _color.a});
    }
}

}  // namespace KestroUI
