#pragma once
// Rich-text markup: <b>…</b>, <color=#RRGGBB[AA]>…</color> (or a colour name), <size=N>…</size> and
// <link="id">…</link>. A tag that is unknown, malformed or closes nothing stays in the text as written,
// so a stray "<" never swallows the rest of a label.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.h"

namespace engine {

/// A stretch of text with one look. Line breaks stay inside the text.
struct TextRun {
    std::string text;
    Color color;
    bool bold = false;
    /// Font size in canvas units; 0 means the text's own size.
    float size = 0;
    /// The link identifier the run belongs to; empty outside links.
    std::string link;

    bool operator==(const TextRun&) const = default;
};

/// Splits marked-up text into runs; neighbouring runs with the same look are merged.
std::vector<TextRun> ParseRichText(std::string_view markup, Color baseColor, bool baseBold);
/// The whole text as one run, markup and all.
std::vector<TextRun> PlainTextRuns(std::string_view text, Color baseColor, bool baseBold);

}  // namespace engine
