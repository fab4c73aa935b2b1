/*
 * Builds the form body field by field, escaping names and values so that only the separators
 * appear as bare '&' and '='.
 */
#include "engine/net/web_form.h"

#include <curl/curl.h>

#include <cassert>
#include <limits>

namespace engine {

void WebForm::Append(std::string_view text) {
    // libcurl takes a length of 0 as a request to measure the string itself, which a string_view
    // need not support.
    if (text.empty()) return;
    assert(text.size() < static_cast<size_t>(std::numeric_limits<int>::max()) && "form field too long");
    // Everything but the unreserved characters is percent-encoded, a blank as %20.
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    assert(escaped && "out of memory while encoding a form field");
    if (escaped == nullptr) return;
    body_ += escaped;
    curl_free(escaped);
}

void WebForm::AddField(std::string_view name, std::string_view value) {
    if (count_ > 0) body_ += '&';
    Append(name);
    body_ += '=';
    Append(value);
    ++count_;
}

}  // namespace engine
