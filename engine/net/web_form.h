#pragma once
// A URL-encoded form body (application/x-www-form-urlencoded): name=value fields joined by '&', in the
// order they were added, every name and value percent-encoded.
#include <string>
#include <string_view>

namespace engine {

class WebForm {
public:
    void AddField(std::string_view name, std::string_view value);
    /// The encoded body; valid until the next AddField.
    const std::string& Body() const { return body_; }
    bool Empty() const { return body_.empty(); }
    int FieldCount() const { return count_; }

private:
    void Append(std::string_view text);

    std::string body_;
    int count_ = 0;
};

}  // namespace engine
