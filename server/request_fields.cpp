/*
 * Turns the text of form fields into checked values. Each typed reader fetches its field through
 * one lookup that refuses an absent field, then checks the form and throws through one shared
 * failure function. A returned value has therefore passed its checks, and callers need no error
 * path of their own.
 */
#include "server/request_fields.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/json_depth.h"
#include "server/server_return_code.h"

namespace gmserver {

// Never returns, so the readers go on after a failed check without an else branch. The message
// holds the field's name and the problem, not its value.
void RequestFields::Fail(std::string_view name, std::string_view problem) {
    throw RequestError(kMalformedRequest, fmt::format("field {} {}", name, problem));
}

std::string_view RequestFields::Required(std::string_view name) const {
    auto value = form_.Get(name);
    if (!value) Fail(name, "is missing");
    return *value;
}

std::string RequestFields::Text(std::string_view name, size_t maxLength) const {
    std::string_view value = Required(name);
    if (value.size() > maxLength) Fail(name, fmt::format("is longer than {} bytes", maxLength));
    return std::string(value);
}

std::string RequestFields::NonEmptyText(std::string_view name, size_t maxLength) const {
    std::string value = Text(name, maxLength);
    if (value.empty()) Fail(name, "is empty");
    return value;
}

std::optional<std::string> RequestFields::OptionalText(std::string_view name, size_t maxLength) const {
    // Absent and empty are treated alike here; a value that is present still has to pass the
    // length check in Text.
    if (!form_.Get(name) || form_.Get(name)->empty()) return std::nullopt;
    return Text(name, maxLength);
}

int64_t RequestFields::Integer(std::string_view name, int64_t min, int64_t max) const {
    std::string_view text = Required(name);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: 12abc stops at the a and is refused. Values too large for 64
    // bits come back as an error, and a leading plus or space does not parse.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        Fail(name, "is not a whole number");
    }
    if (value < min || value > max) Fail(name, fmt::format("is outside {} to {}", min, max));
    return value;
}

double RequestFields::Number(std::string_view name) const {
    std::string_view text = Required(name);
    double value = 0;
    auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // Fixed format stops 1e5 at the e, so the end check refuses it. The words inf and nan do
    // parse, which is why finiteness is checked separately.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        Fail(name, "is not a decimal number");
    }
    return value;
}

bool RequestFields::Flag(std::string_view name) const {
    std::string_view text = Required(name);
    if (text != "0" && text != "1") Fail(name, "is not 0 or 1");
    return text == "1";
}

nlohmann::json RequestFields::Json(std::string_view name) const {
    std::string_view text = Required(name);
    // Stored values are printed back to clients, and printing recurses once per level.
    if (engine::JsonNestingDepth(text) > engine::kMaxJsonDepth) Fail(name, "is nested too deeply");
    // The false argument turns exceptions off, so bad JSON comes back as a discarded value and is
    // reported like other field errors.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) Fail(name, "is not JSON");
    return value;
}

}  // namespace gmserver
