/*
 * Splits a label's text into runs on demand and finds the link under a screen point. Runs compares
 * every input with those of the kept result, so the setters need not invalidate anything.
 */
#include "engine/ui/text.h"

#include "engine/scene/archive.h"

namespace engine {

const std::vector<TextRun>& Text::Runs() const {
    bool bold = fontStyle_ == FontStyle::Bold;
    // The font size is left out on purpose: runs don't depend on it, since a run size of 0 refers
    // to the text's own.
    if (!cache_.valid || cache_.text != text_ || !(cache_.color == color_) || cache_.bold != bold ||
        cache_.rich != richText_) {
        cache_.runs = richText_ ? ParseRichText(text_, color_, bold) : PlainTextRuns(text_, color_, bold);
        cache_.text = text_;
        cache_.color = color_;
        cache_.bold = bold;
        cache_.rich = richText_;
        cache_.valid = true;
    }
    return cache_.runs;
}

std::optional<std::string> Text::FindLinkAt(Vector2 screen) const {
    // Where boxes overlap, the first one reported wins.
    for (auto& box : linkBoxes_)
        if (box.screenRect.Contains(screen)) return box.id;
    return std::nullopt;
}

void Text::Configure(Archive& a) {
    Graphic::Configure(a);
    a.Field("text", text_)
        .Field("fontSize", fontSize_)
        .Field("alignment", alignment_)
        .Field("fontStyle", fontStyle_)
        .Field("richText", richText_)
        .Field("horizontalOverflow", wrap_)
        .Field("lineSpacing", lineSpacing_);
}

}  // namespace engine
