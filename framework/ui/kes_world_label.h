#pragma once
// A text that stands at a point of the 3D world and always faces the camera: the label of a character,
// a floating score. It is drawn by the interface: the component keeps a text element on the first root
// canvas (beneath the panels) and moves it each late step to where the camera sees this object. The
// object's scale sizes the text, so scale tweens on the object grow and shrink it. An optional picture
// (a country's flag) stands left of the text and an optional badge right of it, all on one dark plate
// that keeps them readable on any ground. Labels are placed after the camera has moved for the frame,
// shrink with distance, and are laid out together so that none covers another or leaves the screen.
#include <cstdint>
#include <string>

#include "engine/core/event.h"
#include "engine/ui/rect_transform.h"

#include "engine/math/color.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"

namespace KestroUI {

class KesWorldLabel : public engine::Component {
public:
    BUMPA_COMPONENT(KesWorldLabel)

    const std::string& GetText() const { return _text; }
    void SetText(std::string t);
    engine::Color GetColor() const { return _color; }
    void SetColor(engine::Color c);
    float Alpha() const { return _color.a; }
    void SetAlpha(float a);
    /// The picture beside the text; empty: none.
    const engine::Sprite& GetFlag() const { return _flag; }
    void SetFlag(engine::Sprite flag);
    /// The text element that draws the label (made on first need); null without a canvas.
    engine::Text* Element();
    /// The element that draws the flag (made with the text); null without a canvas.
    engine::Image* FlagElement() const { return _flagElement.Get(); }
    /// Where the label was drawn at the last late step, in screen pixels; false when behind the camera.
    bool ScreenPosition(engine::Vector2& out) const;
    /// A short word on a coloured plate right of the text (empty: none).
    void SetBadge(std::string text, engine::Color plate);
    const std::string& Badge() const { return _badge; }
    /// Hides the label while its character cannot be read (squashed, out of play) without disabling it.
    void SetHidden(bool hidden) { _hidden = hidden; }
    /// The plate's rectangle on the canvas after the last layout; empty while the label is not shown.
    engine::Rect PlateRect() const { return _shown ? _plateRect : engine::Rect{}; }
    /// The labels shown now, in no particular order.
    static const std::vector<KesWorldLabel*>& Active();
    /// Screen pixels at the top that labels keep clear of (the HUD's pills); 0: none.
    static void SetReservedTop(float pixels);
    static float ReservedTop();
    /// Hides every label while a screen covers the world (a result panel), without disabling them.
    static void SetAllHidden(bool hidden);
    /// Lays out every active label; runs once a frame after the camera has moved (and on demand).
    static void LayOutAll();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Configure(engine::Archive& a) override {
        a.Field("text", _text)
            .Field("fontSize", _fontSize)
            .Field("color", _color)
            .Field("bold", _bold)
            .Field("outline", _outline)
            .Field("flag", _flag);
    }

private:
    void Place();
    /// The plate this label wants this frame, from where the camera sees it; false when it shows nothing.
    bool Measure(engine::Rect& plate, float& depth);
    void Apply(engine::Rect plate);

    std::string _text;
    float _fontSize = 56;  // canvas units at scale 1
    engine::Color _color = engine::Color::White();
    bool _bold = true;
    /// A darker copy behind the text keeps it readable on bright ground.
    bool _outline = true;
    engine::Ref<engine::Text> _element;
    /// The canvas the elements were made on, asked for its scale on every layout.
    engine::Ref<engine::Canvas> _canvas;
    engine::Ref<engine::Text> _shadow;
    engine::Sprite _flag;
    /// The flag and a dark rounded frame behind it, which keeps a white flag apart from bright ground.
    engine::Ref<engine::Image> _flagElement;
    engine::Ref<engine::Image> _flagFrame;
    engine::Ref<engine::Image> _plate;
    engine::Ref<engine::Image> _badgePlate;
    engine::Ref<engine::Text> _badgeText;
    std::string _badge;
    engine::Color _badgeColor;
    engine::Vector2 _screen;
    bool _visible = false;
    bool _hidden = false;
    bool _shown = false;
    float _size = 0;  // font size of this frame, canvas units
    engine::Rect _plateRect;
    int32_t _activeSlot = -1;
    engine::EventToken _laidOut;
};

}  // namespace KestroUI
