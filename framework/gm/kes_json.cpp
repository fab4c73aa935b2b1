/*
 * Turns JSON text into a normalised value model and converts between plain text and numbers or
 * bools. Parse and TryParse check the nesting depth, let nlohmann parse and then run Normalize,
 * differing only in how they report failure; ParseObject builds on TryParse. The text parsers trim
 * blanks, must consume the whole remaining text and return none otherwise.
 */
#include "framework/gm/kes_json.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/core/json_depth.h"

namespace KestroGM {

namespace {

std::string_view Trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

template <class T>
std::optional<T> ParseIntegral(std::string_view text) {
    text = Trim(text);
    // from_chars accepts neither leading blanks nor a plus sign, so both are removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses "12abc" and "12.5", where parsing stops early. Overflow shows in ec:
    // "2147483648" gives none as an int32 but parses as an int64.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// Works in place and calls itself once per nesting level, so its stack use depends on the depth
// limit the parse functions apply beforehand.
void KesJson::Normalize(Json& value) {
    if (value.is_number_unsigned()) {
        uint64_t u = value.get<uint64_t>();
        // nlohmann stores a non-negative integer as unsigned: 5 becomes a signed 5, while
        // 9223372036854775808, one above the int64 maximum, becomes 0.
        value = u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? static_cast<int64_t>(u)
                                                                                : int64_t{0};
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end();) {
            if (it->is_null()) {
                // erase returns the next member, so only the other branch advances; advancing here
                // too would skip one.
                it = value.erase(it);
            } else {
                Normalize(*it);
                ++it;
            }
        }
    } else if (value.is_array()) {
        // Nulls in arrays stay, which keeps the positions of the other elements.
        for (auto& element : value) Normalize(element);
    }
}

Json KesJson::Parse(std::string_view text) {
    // Too deep a text throws the same exception type as malformed text, so callers need one
    // handler.
    if (engine::JsonNestingDepth(text) > engine::kMaxJsonDepth)
        throw Json::parse_error::create(
            101, 0, fmt::format("nested deeper than {} levels", engine::kMaxJsonDepth), nullptr);
    Json value = Json::parse(text.begin(), text.end());
    Normalize(value);
    return value;
}

std::optional<Json> KesJson::TryParse(std::string_view text) {
    if (engine::JsonNestingDepth(text) > engine::kMaxJsonDepth) return std::nullopt;
    // The last argument turns exceptions off; a failed parse then yields a discarded value.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    Normalize(value);
    return value;
}

Json KesJson::ParseObject(std::string_view text) {
    auto value = TryParse(text);
    // Malformed text, an array and a real empty object can all give the same empty result; use
    // TryParse to tell them apart.
    return value && value->is_object() ? std::move(*value) : Json::object();
}

namespace {
template <class F>
std::string Shortest(F value) {
    // to_chars would write "nan" and "inf", so these are spelled out first.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}
}  // namespace

std::string KesJson::FormatNumber(float value) {
    // Keep the value a float: widened to double, 1.2f would print as "1.2000000476837158".
    return Shortest(value);
}

std::string KesJson::FormatNumber(double value) {
    return Shortest(value);
}

std::string KesJson::TextForm(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return "";
        case Json::value_t::boolean:
            return value.get<bool>() ? "True" : "False";
        case Json::value_t::number_integer:
            return std::to_string(value.get<int64_t>());
        // Normalize leaves no unsigned numbers, but a value built elsewhere may still hold one.
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<uint64_t>());
        case Json::value_t::number_float:
            return FormatNumber(value.get<double>());
        case Json::value_t::string:
            return value.get<std::string>();
        default:
            return value.dump();
    }
}

std::optional<int32_t> KesJson::ParseInt32(std::string_view text) {
    return ParseIntegral<int32_t>(text);
}

std::optional<int64_t> KesJson::ParseInt64(std::string_view text) {
    return ParseIntegral<int64_t>(text);
}

std::optional<double> KesJson::ParseDouble(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    // from_chars never consults the locale, so "2.5" reads the same everywhere.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "2,5" is refused because parsing stops at the comma, and "1e999" because it is out of range.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<bool> KesJson::ParseBool(std::string_view text) {
    text = Trim(text);
    // Only the text is lowered, so the word must be given in lower case. Comparing sizes first
    // keeps text[i] in range.
    auto equals = [&](std::string_view word) {
        if (text.size() != word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
        return true;
    };
    if (equals("true")) return true;
    if (equals("false")) return false;
    return std::nullopt;
}

}  // namespace KestroGM
