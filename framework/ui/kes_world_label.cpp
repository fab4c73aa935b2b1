/*
 * Draws the labels of world points as elements on a canvas, in canvas units from its bottom left
 * corner. Each enabled label listens to the late step, and the first call in a frame lays out all
 * of them: Measure works out the plate a label wants, SeparateLabels moves the plates apart, and
 * Apply puts the elements where the plates ended up. The setters that call Place run Measure and
 * Apply for their own label alone, so it may overlap others until the next full layout. Apply
 * relies on the font size that Measure left behind, so Measure has to come first.
 */
#include "framework/ui/kes_world_label.h"

#include <algorithm>

#include "engine/core/active_set.h"
#include "engine/core/process_state.h"
#include "engine/platform/screen.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/visuals/camera.h"
#include "framework/ui/world_label_layout.h"

namespace KestroUI {

namespace {

// The earliest made of the active root canvases; from the canvases' own set, as a label made at a spawn
// would otherwise search every component of the scene.
engine::Canvas* FirstRootCanvas() {
    if (!engine::Runtime::Exists()) return nullptr;
    engine::Canvas* first = nullptr;
    for (engine::Canvas* c : engine::Canvas::Active())
        if (c->IsRootCanvas() && (!first || c->CreationOrder() < first->CreationOrder())) first = c;
    return first;
}

engine::Text* MakeText(engine::Transform& parent, const std::string& name) {
    engine::GameObject* o = engine::GameObject::Create(name, &parent);
    auto* rt = o->AddComponent<engine::RectTransform>();
    // Both anchors sit in the canvas's bottom left corner, so an anchored position is in the same
    // units and from the same origin as the plate rectangles.
    rt->SetAnchors({0, 0}, {0, 0});
    // Apply moves this box but leaves its size alone; the text is centred in it, so its width
    // comes from the font size and not from the box.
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

// Sizes in font sizes: a flag is 4:3 and a little shorter than the capitals beside it.
constexpr float kFlagHeight = 0.72f, kFlagAspect = 4.0f / 3.0f, kGap = 0.22f, kPadX = 0.35f, kPadY = 0.16f;
// In font sizes as well: a three-letter badge at font size 50 is (0.62 * 3 + 0.3) * 50 = 108 units
// wide.
constexpr float kBadgeWidthPerLetter = 0.62f, kBadgePad = 0.3f;
// Before the renderer has measured the text (and headless), its width in font sizes is guessed.
constexpr float kGuessedLetterWidth = 0.58f;
// The distance of the follow shot: labels there have their configured size, nearer grow, farther shrink.
constexpr float kReferenceDistance = 13.0f, kSmallest = 0.7f, kLargest = 1.3f;
constexpr engine::Color kPlate{0.1f, 0.07f, 0.2f, 0.6f};

// The frame that was laid out last; -1 matches no frame, so the first late step does lay out.
int64_t g_laidOutFrame = -1;
float g_reservedTop = 0;
bool g_allHidden = false;

void OnLateStepped() {
    if (!engine::FrameHooks::Drawn()) return;  // labels are only ever seen
    int64_t frame = engine::Runtime::Current().clock().FrameCount();
    // As many calls arrive per frame as there are enabled labels; all but the first stop here.
    if (frame == g_laidOutFrame) return;
    g_laidOutFrame = frame;
    KesWorldLabel::LayOutAll();
}

void ResetLayout() {
    g_laidOutFrame = -1;
    g_reservedTop = 0;
    g_allHidden = false;
}
// Needed for its side effect only. A frame number kept while the clock starts over could equal a
// new frame and skip its layout.
[[maybe_unused]] const bool g_registered = engine::ProcessState::Register(&ResetLayout);

}  // namespace

// Negative heights count as 0. LayOutAll reads the value, so a change shows at the next layout.
void KesWorldLabel::SetReservedTop(float pixels) {
    g_reservedTop = std::max(0.0f, pixels);
}

void KesWorldLabel::SetAllHidden(bool hidden) {
    g_allHidden = hidden;
}

float KesWorldLabel::ReservedTop() {
    return g_reservedTop;
}

const std::vector<KesWorldLabel*>& KesWorldLabel::Active() {
    return engine::ActiveSet<KesWorldLabel>::Of().Items();
}

// Placing the new elements goes through _element directly and not through this method, so the call
// to Place below cannot recurse.
engine::Text* KesWorldLabel::Element() {
    if (engine::Text* t = _element.Get()) return t;
    engine::Canvas* canvas = FirstRootCanvas();
    if (!canvas) return nullptr;
    _canvas = canvas;
    // Beneath the panels: the first children of the canvas draw first.
    _plate = MakeImage(canvas->transform(), Name() + " (label plate)");
    // The outline setting is read only here: changing it later neither adds nor removes the shadow
    // of a label that has its elements.
    if (_outline) _shadow = MakeText(canvas->transform(), Name() + " (label shadow)");
    _element = MakeText(canvas->transform(), Name() + " (label)");
    _flagElement = MakeImage(canvas->transform(), Name() + " (label flag)");
    _badgePlate = MakeImage(canvas->transform(), Name() + " (label badge)");
    _badgeText = MakeText(canvas->transform(), Name() + " (label badge text)");
    int index = 0;
    // Back to front: each plate lies under its text and the shadow under the main text. A missing
    // shadow takes no index, so the rest stay consecutive.
    for (engine::Graphic* g :
         {static_cast<engine::Graphic*>(_plate.Get()), static_cast<engine::Graphic*>(_shadow.Get()),
          static_cast<engine::Graphic*>(_element.Get()), static_cast<engine::Graphic*>(_flagElement.Get()),
          static_cast<engine::Graphic*>(_badgePlate.Get()), static_cast<engine::Graphic*>(_badgeText.Get())})
        if (g) g->transform().SetSiblingIndex(index++);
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

// Nothing is placed here, so a new badge appears with the next layout.
void KesWorldLabel::SetBadge(std::string text, engine::Color plate) {
    _badge = std::move(text);
    _badgeColor = plate;
}

// The position is written even when the result is false. A label hidden by SetHidden or
// SetAllHidden still reports true while it is in front of the camera, because Measure sets both
// values before it looks at those flags.
bool KesWorldLabel::ScreenPosition(engine::Vector2& out) const {
    out = _screen;
    return _visible;
}

void KesWorldLabel::OnEnable() {
    engine::ActiveSet<KesWorldLabel>::Of().Add(*this, _activeSlot);
    if (engine::Runtime::Exists())
        _laidOut = engine::Runtime::Current().LateStepped.Add([] { OnLateStepped(); });
    if (!engine::FrameHooks::Drawn()) return;  // the elements are made when someone asks for them
    Element();
    // Element() places only what it has just made. A label that is enabled again already has its
    // elements, switched off by OnDisable, and this call brings them back.
    Place();
}

void KesWorldLabel::OnDisable() {
    engine::ActiveSet<KesWorldLabel>::Of().Remove(_activeSlot);
    if (engine::Runtime::Exists()) engine::Runtime::Current().LateStepped.Remove(_laidOut);
    _laidOut = {};
    _shown = false;
    // The elements are children of the canvas and not of this object, so they do not go off with
    // it.
    for (engine::Graphic* g :
         {static_cast<engine::Graphic*>(_element.Get()), static_cast<engine::Graphic*>(_shadow.Get()),
          static_cast<engine::Graphic*>(_flagElement.Get()), static_cast<engine::Graphic*>(_plate.Get()),
          static_cast<engine::Graphic*>(_badgePlate.Get()), static_cast<engine::Graphic*>(_badgeText.Get())})
        if (g) g->gameObject().SetActive(false);
}

void KesWorldLabel::OnDestroy() {
    for (engine::Graphic* g :
         {static_cast<engine::Graphic*>(_element.Get()), static_cast<engine::Graphic*>(_shadow.Get()),
          static_cast<engine::Graphic*>(_flagElement.Get()), static_cast<engine::Graphic*>(_plate.Get()),
          static_cast<engine::Graphic*>(_badgePlate.Get()), static_cast<engine::Graphic*>(_badgeText.Get())})
        if (g) engine::Destroy(&g->gameObject());
}

// A failed Measure gives an empty rectangle, which Apply takes as the order to hide everything.
void KesWorldLabel::Place() {
    if (!engine::FrameHooks::Drawn()) return;
    engine::Rect plate;
    float depth = 0;
    Apply(Measure(plate, depth) ? plate : engine::Rect{});
}

// The two lists keep their room between frames and run in step: boxes[i] belongs to labels[i].
void KesWorldLabel::LayOutAll() {
    static std::vector<LabelBox> boxes;
    static std::vector<KesWorldLabel*> labels;
    boxes.clear();
    labels.clear();
    engine::Rect bounds;
    for (KesWorldLabel* label : Active()) {
        LabelBox box;
        if (!label->Element() || !label->Measure(box.rect, box.depth)) {
            label->Apply({});
            continue;
        }
        // The first label that shows something sets the bounds for all, using its own canvas's
        // scale. For a 1080 x 1920 screen at scale 2 with 100 pixels reserved, they are 540 - 24 =
        // 516 wide and 910 - 24 = 886 high, starting at 12, so the reserved strip is cut from the
        // top.
        if (labels.empty()) {
            engine::Canvas* canvas = label->_canvas.Get();
            float k = canvas && canvas->ScaleFactor() > 0 ? canvas->ScaleFactor() : 1;
            float margin = 12;
            bounds = {margin, margin, float(engine::Screen::Width()) / k - 2 * margin,
                      std::max(0.0f, (float(engine::Screen::Height()) - g_reservedTop) / k - 2 * margin)};
        }
        boxes.push_back(box);
        labels.push_back(label);
    }
    // Boxes are moved in place and not reordered, so the indices still match the labels below.
    SeparateLabels(boxes, bounds, 6);
    for (size_t i = 0; i < labels.size(); ++i) labels[i]->Apply(boxes[i].rect);
}

bool KesWorldLabel::Measure(engine::Rect& plate, float& depth) {
    engine::Text* text = _element.Get();
    engine::Camera* cam = engine::Camera::main();
    // Cleared first, so that leaving early without a text or camera also counts as not visible.
    _visible = false;
    if (!text || !cam || !IsActiveAndEnabled()) return false;
    engine::Vector3 p = cam->WorldToScreenPoint(transform().Position());
    _visible = p.z > 0;
    _screen = {p.x, p.y};
    depth = p.z;
    // At distance 13 the factor is 1, at 10 or nearer it is 1.3, and at 26 the raw 0.5 is raised
    // to 0.7. The floor of 0.01 keeps points at or behind the camera from dividing by zero or
    // turning negative.
    float near = std::clamp(kReferenceDistance / std::max(p.z, 0.01f), kSmallest, kLargest);
    _size = _fontSize * transform().LossyScale().x * near;
    // The size limit lets a label whose object is scaled down to nothing disappear.
    if (!_visible || _hidden || g_allHidden || _text.empty() || _size <= 0.5f) return false;
    engine::Canvas* canvas = _canvas.Get();
    float scaleFactor = canvas && canvas->ScaleFactor() > 0 ? canvas->ScaleFactor() : 1;
    // Widths stay in font sizes until the plate is built. An unmeasured "HELLO" is 5 * 0.58 = 2.9,
    // with padding 3.6, so at size 50 its plate is 180 wide and 1.32 * 50 = 66 high.
    float textWidth = text->RenderedWidth() > 0 ? text->RenderedWidth()
                                                : kGuessedLetterWidth * static_cast<float>(_text.size());
    float width = textWidth + 2 * kPadX;
    if (!_flag.Empty()) width += kFlagHeight * kFlagAspect + kGap;
    if (!_badge.empty()) width += kBadgeWidthPerLetter * float(_badge.size()) + kBadgePad + kGap;
    float height = 1 + 2 * kPadY;
    // A close-up never makes a label wider than most of the screen.
    _size = std::min(_size, 0.9f * float(engine::Screen::Width()) / scaleFactor / width);
    engine::Vector2 at = _screen / scaleFactor;
    // The plate stands on the anchor: the label is above the head, never across the face.
    plate = {at.x - 0.5f * width * _size, at.y, width * _size, height * _size};
    return true;
}

// The plate may have been moved since Measure but must keep its size, as the contents are laid
// from its left edge using _size.
void KesWorldLabel::Apply(engine::Rect plate) {
    _shown = plate.width > 0;
    _plateRect = plate;
    float size = _size;
    engine::Vector2 centre = plate.Center();
    float x = plate.x + kPadX * size;  // the left edge of what comes next
    auto place = [](engine::Graphic* g, bool show, engine::Vector2 at, engine::Vector2 sz) {
        if (!g) return;
        g->gameObject().SetActive(show);
        if (!show) return;
        g->rectTransform().SetAnchoredPosition(at);
        g->rectTransform().SetSizeDelta(sz);
    };
    bool flag = _shown && !_flag.Empty();
    float flagWidth = kFlagHeight * kFlagAspect * size;
    if (engine::Image* plateImage = _plate.Get()) {
        place(plateImage, _shown, centre, plate.Size());
        plateImage->SetCornerRadius(0.5f * plate.height);
        // Multiplying by the label's alpha fades the plate together with the text.
        plateImage->SetColor({kPlate.r, kPlate.g, kPlate.b, kPlate.a * _color.a});
    }
    if (engine::Image* image = _flagElement.Get()) {
        place(image, flag, {x + 0.5f * flagWidth, centre.y}, {flagWidth, kFlagHeight * size});
        if (!(image->GetSprite() == _flag)) image->SetSprite(_flag);
        image->SetColor({1, 1, 1, _color.a});
    }
    // Only a shown flag takes up room; without one the text starts right after the padding.
    if (flag) x += flagWidth + kGap * size;
    engine::Text* text = _element.Get();
    // Must give the same width as in Measure, or the text and badge would no longer fit the plate.
    float textWidth = text && text->RenderedWidth() > 0
                          ? text->RenderedWidth()
                          : kGuessedLetterWidth * static_cast<float>(_text.size());
    engine::Vector2 textAt{x + 0.5f * textWidth * size, centre.y};
    auto apply = [&](engine::Text* t, engine::Color color, engine::Vector2 offset, engine::Vector2 at,
                     const std::string& s, float fontSize) {
        if (!t) return;
        t->gameObject().SetActive(_shown);
        if (!_shown) return;
        t->SetText(s);
        t->SetFontSize(fontSize);
        t->SetFontStyle(_bold ? engine::FontStyle::Bold : engine::FontStyle::Normal);
        t->SetColor(color);
        t->rectTransform().SetAnchoredPosition(at + offset);
    };
    // The shadow's offset grows with the text: at size 50 it lies 2 units right and 3 down.
    apply(_shadow.Get(), {0.1f, 0.07f, 0.2f, _color.a * 0.55f}, {size * 0.04f, -size * 0.06f}, textAt, _text,
          size);
    apply(text, _color, {}, textAt, _text, size);
    x += textWidth * size + kGap * size;
    bool badge = _shown && !_badge.empty();
    float badgeWidth = (kBadgeWidthPerLetter * float(_badge.size()) + kBadgePad) * size;
    engine::Vector2 badgeAt{x + 0.5f * badgeWidth, centre.y};
    if (engine::Image* b = _badgePlate.Get()) {
        place(b, badge, badgeAt, {badgeWidth, size});
        b->SetCornerRadius(0.5f * size);
        b->SetColor({_badgeColor.r, _badgeColor.g, _badgeColor.b, _badgeColor.a * _color.a});
    }
    if (engine::Text* t = _badgeText.Get()) {
        apply(t, {1, 1, 1, _color.a}, {}, badgeAt, _badge, 0.8f * size);
        // The helper above shows a text whenever the label is shown; this switches the badge text
        // off again when there is no badge.
        t->gameObject().SetActive(badge);
    }
}

}  // namespace KestroUI
