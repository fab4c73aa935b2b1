/*
 * Splits text with b, color, size and link tags into runs of one look each. ParseRichText walks
 * from one '<' to the next: ReadTag checks the tag's form, Open applies its value to a copy of the
 * current look, and Append adds text under the look in force. A stack keeps the look from before
 * each open tag, so closing one restores it. Whatever does not form a usable tag stays in the
 * output as text, and a tag left open lasts to the end.
 */
#include "engine/ui/rich_text.h"

#include <cctype>
#include <cstdlib>
#include <optional>

namespace engine {

namespace {

// The style in force at one point of the markup. Size 0 means no size tag applies, which Open
// keeps distinct by refusing sizes of 0 or less; an empty link means no link.
struct Look {
    Color color;
    bool bold;
    float size;
    std::string link;
};

// Matches the exact spelling, so "Red" is not found.
std::optional<Color> NamedColor(std::string_view name) {
    struct Named {
        const char* name;
        Color color;
    };
    static const Named table[] = {
        {"white", {1, 1, 1, 1}},      {"black", {0, 0, 0, 1}},        {"red", {1, 0, 0, 1}},
        {"green", {0, 0.5f, 0, 1}},   {"blue", {0, 0, 1, 1}},         {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.65f, 0, 1}}, {"purple", {0.5f, 0, 0.5f, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"cyan", {0, 1, 1, 1}},
    };
    for (auto& n : table)
        if (name == n.name) return n.color;
    return std::nullopt;
}

std::string_view Unquote(std::string_view v) {
    // The length test stops a lone quote from counting as both ends; unmatched quotes stay in the
    // value.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

enum class TagKind { Bold, Color, Size, Link };

// `value` points into the caller's markup and is valid only as long as that text.
struct Tag {
    TagKind kind;
    bool closing;
    std::string_view value;
};

std::optional<Tag> ReadTag(std::string_view body) {
    bool closing = !body.empty() && body.front() == '/';
    if (closing) body.remove_prefix(1);
    std::string_view name = body, value;
    if (auto eq = body.find('='); eq != std::string_view::npos) {
        name = body.substr(0, eq);
        value = Unquote(body.substr(eq + 1));
    }
    std::optional<TagKind> kind;
    if (name == "b") kind = TagKind::Bold;
    if (name == "color") kind = TagKind::Color;
    if (name == "size") kind = TagKind::Size;
    if (name == "link") kind = TagKind::Link;
    if (!kind) return std::nullopt;
    bool needsValue = *kind != TagKind::Bold;
    // A closing tag may carry no '=' at all; an opening color, size or link needs a value, and b
    // refuses one. So "</color=red>", "<size>" and "<b=1>" are all rejected.
    if (closing ? !value.empty() || body.find('=') != std::string_view::npos : needsValue == value.empty())
        return std::nullopt;
    return Tag{*kind, closing, value};
}

// Applies an opening tag to `look`; false when its value does not parse.
bool Open(const Tag& tag, Look& look) {
    switch (tag.kind) {
        case TagKind::Bold:
            look.bold = true;
            return true;
        case TagKind::Color: {
            std::string v(tag.value);
            Color c;
            if (!v.empty() && v[0] == '#' && Color::FromHex(v.c_str(), c)) return look.color = c, true;
            if (auto named = NamedColor(v)) return look.color = *named, true;
            return false;
        }
        case TagKind::Size: {
            std::string v(tag.value);
            char* end = nullptr;
            float s = std::strtof(v.c_str(), &end);
            // The number must take up the whole value: "20px" stops at 'p' and fails.
            if (end == v.c_str() || *end != '\0' || s <= 0) return false;
            look.size = s;
            return true;
        }
        case TagKind::Link:
            look.link = std::string(tag.value);
            return true;
    }
    return false;
}

void Append(std::vector<TextRun>& runs, std::string_view text, const Look& look) {
    if (text.empty()) return;
    if (!runs.empty()) {
        TextRun& last = runs.back();
        // Joining equal looks hides where the parser cut the text: "a < b" arrives as three pieces
        // and leaves as one run.
        if (last.color == look.color && last.bold == look.bold && last.size == look.size &&
            last.link == look.link) {
            last.text.append(text);
            return;
        }
    }
    runs.push_back(TextRun{std::string(text), look.color, look.bold, look.size, look.link});
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view markup, Color baseColor, bool baseBold) {
    std::vector<TextRun> runs;
    std::vector<std::pair<TagKind, Look>> stack;  // the look before each open tag
    Look look{baseColor, baseBold, 0, {}};
    size_t i = 0;
    while (i < markup.size()) {
        size_t lt = markup.find('<', i);
        if (lt == std::string_view::npos) {
            Append(runs, markup.substr(i), look);
            break;
        }
        Append(runs, markup.substr(i, lt - i), look);
        size_t gt = markup.find('>', lt + 1);
        size_t nextLt = markup.find('<', lt + 1);
        // A '<' that meets another '<' or the end before any '>' is plain text. Only that
        // character is consumed, so in "1 < 2 <b>x</b>" the bold tag still works.
        if (gt == std::string_view::npos || (nextLt != std::string_view::npos && nextLt < gt)) {
            Append(runs, markup.substr(lt, 1), look);
            i = lt + 1;
            continue;
        }
        std::string_view whole = markup.substr(lt, gt - lt + 1);
        auto tag = ReadTag(markup.substr(lt + 1, gt - lt - 1));
        bool handled = false;
        if (tag && !tag->closing) {
            // Working on a copy leaves the current look available for the stack and untouched if
            // the value does not parse.
            Look next = look;
            if (Open(*tag, next)) {
                stack.emplace_back(tag->kind, look);
                look = next;
                handled = true;
            }
        } else if (tag && tag->closing) {
            // Closes the innermost open tag of its kind; tags opened inside it close with it.
            for (size_t k = stack.size(); k-- > 0;)
                if (stack[k].first == tag->kind) {
                    // Copied before the resize destroys the entry. In "<b>x<color=red>y</b>z" the
                    // closing b restores the look from before it, so z is neither bold nor red,
                    // and a later "</color>" finds no match and is shown as text.
                    look = stack[k].second;
                    stack.resize(k);
                    handled = true;
                    break;
                }
        }
        if (!handled) Append(runs, whole, look);
        i = gt + 1;
    }
    return runs;
}

// Gives unparsed text the same form as ParseRichText: tags stay visible, size is 0, and empty text
// yields no runs.
std::vector<TextRun> PlainTextRuns(std::string_view text, Color baseColor, bool baseBold) {
    std::vector<TextRun> runs;
    if (!text.empty()) runs.push_back(TextRun{std::string(text), baseColor, baseBold, 0, {}});
    return runs;
}

}  // namespace engine
