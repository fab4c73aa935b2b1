#pragma once
// The GM client's JSON value model over nlohmann::json: an object is a map from string to value, an array a
// list, an integer text a signed 64-bit integer, a number with a decimal point (or an exponent) a double,
// true/false a bool, and null an absent value (an object member that is null is dropped).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace KestroGM {

using Json = nlohmann::json;

class KesJson {
public:
    /// Parses `text` into the value model. Throws nlohmann::json::parse_error when it is not JSON.
    static Json Parse(std::string_view text);
    /// Like Parse, but none when the text is not JSON.
    static std::optional<Json> TryParse(std::string_view text);
    /// Parse, giving an empty map unless the text holds a JSON object.
    static Json ParseObject(std::string_view text);

    /// The text form: integers in decimal, doubles in their shortest round-trip form, bools as
    /// "True"/"False", strings as they are, maps and lists as JSON, an absent value as "".
    static std::string TextForm(const Json& value);

    /// A 32-bit integer from a decimal text (surrounding blanks allowed, as the platform's parser does).
    static std::optional<int32_t> ParseInt32(std::string_view text);
    static std::optional<int64_t> ParseInt64(std::string_view text);
    /// A float or double from a text with a '.' decimal point, whatever the process locale.
    static std::optional<double> ParseDouble(std::string_view text);
    /// "true"/"false" in any letter case.
    static std::optional<bool> ParseBool(std::string_view text);
    /// A double written with a '.' decimal point in its shortest round-trip form ("1.2", "1", "2.5").
    static std::string FormatNumber(double value);
    /// The same for a float, in the float's own shortest form (1.2f gives "1.2").
    static std::string FormatNumber(float value);

    /// Applies the model to a value nlohmann produced: unsigned integers become signed 64-bit ones (0 when
    /// they do not fit) and null members of objects are removed.
    static void Normalize(Json& value);
};

}  // namespace KestroGM
