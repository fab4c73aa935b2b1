#pragma once
// Typed, checked access to a request's form fields. A field that is missing or does not have the expected
// form throws RequestError, which the tracker answers with HTTP 400 naming the field (never its value).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/form_body.h"

namespace gmserver {

class RequestError : public std::runtime_error {
public:
    RequestError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

class RequestFields {
public:
    static constexpr size_t kMaxText = 1024;

    explicit RequestFields(const FormBody& form) : form_(form) {}

    /// Present, possibly empty, at most `maxLength` bytes.
    std::string Text(std::string_view name, size_t maxLength = kMaxText) const;
    std::string NonEmptyText(std::string_view name, size_t maxLength = kMaxText) const;
    /// None when absent or empty.
    std::optional<std::string> OptionalText(std::string_view name, size_t maxLength = kMaxText) const;
    /// A decimal integer within [min, max].
    int64_t Integer(std::string_view name, int64_t min = INT64_MIN, int64_t max = INT64_MAX) const;
    /// A finite decimal number such as 1 or 1.5.
    double Number(std::string_view name) const;
    /// "1" or "0".
    bool Flag(std::string_view name) const;
    /// JSON text.
    nlohmann::json Json(std::string_view name) const;

    [[noreturn]] static void Fail(std::string_view name, std::string_view problem);

private:
    std::string_view Required(std::string_view name) const;

    const FormBody& form_;
};

}  // namespace gmserver
