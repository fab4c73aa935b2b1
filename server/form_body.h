#pragma once
// The URL-encoded form of a request body, read strictly: a broken escape or a repeated name is refused.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace gmserver {

class FormBody {
public:
    /// The fields of `body`, or none when it is not a well-formed form: a bad %-escape, a field without a
    /// name, or a name given twice (which of two values would count is ambiguous, so neither does).
    static std::optional<FormBody> Parse(std::string_view body);

    /// The decoded value, or none when the field is absent.
    std::optional<std::string_view> Get(std::string_view name) const;

private:
    std::map<std::string, std::string, std::less<>> fields_;
};

}  // namespace gmserver
