#pragma once
// A text that stands at a point of the 3D world and always faces the camera: the label of a character,
// a floating score. It is drawn by the interface: the component keeps a text element on the first root
// canvas (beneath the panels) and moves it each late step to where the camera sees this object. The
// object's scale sizes the text, so scale tweens on the object grow and shrink it. An optional picture
// (a country's flag) stands left of the text, the two centred together over the point.
#include <string>

#include "engine/math/color.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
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

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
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

    std::string _text;
    float _fontSize = 56;  // canvas units at scale 1
    engine::Color _color = engine::Color::White();
    bool _bold = true;
    /// A darker copy behind the text keeps it readable on bright ground.
    bool _outline = true;
    engine::Ref<engine::Text> _element;
    engine::Ref<engine::Text> _shadow;
    engine::Sprite _flag;
    /// The flag and a dark rounded frame behind it, which keeps a white flag apart from bright ground.
    engine::Ref<engine::Image> _flagElement;
    engine::Ref<engine::Image> _flagFrame;
    engine::Vector2 _screen;
    bool _visible = false;
};

}  // namespace KestroUI
