#pragma once
// A text label. The model holds the text and its look; the renderer lays it out with the real font
// metrics and reports back where the links ended up, so that a tap can find the link under it.
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/rich_text.h"

namespace engine {

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class FontStyle { Normal = 0, Bold = 1 };
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };

/// Where the renderer drew (a piece of) a link, in screen pixels.
struct TextLinkBox {
    std::string id;
    Rect screenRect;
};

class Text : public Graphic {
public:
    BUMPA_COMPONENT(Text)

    const std::string& GetText() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }
    /// In canvas units.
    float FontSize() const { return fontSize_; }
    void SetFontSize(float s) { fontSize_ = s; }
    TextAnchor Alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a) { alignment_ = a; }
    FontStyle GetFontStyle() const { return fontStyle_; }
    void SetFontStyle(FontStyle s) { fontStyle_ = s; }
    bool RichText() const { return richText_; }
    void SetRichText(bool on) { richText_ = on; }
    HorizontalWrapMode HorizontalOverflow() const { return wrap_; }
    void SetHorizontalOverflow(HorizontalWrapMode m) { wrap_ = m; }
    /// Line height as a multiple of the font size's natural line height.
    float LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float s) { lineSpacing_ = s; }

    /// The text split into runs (markup read when rich text is on); valid until the text or its look
    /// changes.
    const std::vector<TextRun>& Runs() const;

    /// Called by the renderer after each layout.
    void SetLinkBoxes(std::vector<TextLinkBox> boxes) { linkBoxes_ = std::move(boxes); }
    const std::vector<TextLinkBox>& LinkBoxes() const { return linkBoxes_; }
    /// The widest line as last drawn, in multiples of the font size (so it holds while the size changes);
    /// 0 before the first drawing. Lets layout place things beside a text.
    float RenderedWidth() const { return renderedWidth_; }
    void SetRenderedWidth(float fontSizes) { renderedWidth_ = fontSizes; }
    /// The id of the link drawn at `screen`, if any (as of the last drawn frame).
    std::optional<std::string> FindLinkAt(Vector2 screen) const;

    void Configure(Archive& a) override;

private:
    std::string text_;
    float fontSize_ = 48;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    FontStyle fontStyle_ = FontStyle::Normal;
    bool richText_ = true;
    HorizontalWrapMode wrap_ = HorizontalWrapMode::Wrap;
    float lineSpacing_ = 1.0f;
    float renderedWidth_ = 0;
    std::vector<TextLinkBox> linkBoxes_;

    struct Cache {
        std::string text;
        Color color;
        bool bold = false, rich = false, valid = false;
        std::vector<TextRun> runs;
    };
    mutable Cache cache_;
};

}  // namespace engine
