#pragma once
// The answer check that every GM request shares.
#include <optional>
#include <string>
#include <string_view>

#include "framework/gm/kes_json.h"
#include "framework/utils/kes_log.h"

namespace KestroGM {

class KesGmHelper {
public:
    static KestroLog::KesLog& Log();

    /// True when `response` is a JSON object whose "ServerReturnCode" reads as the integer 0 (its text form
    /// is parsed, so "0" counts). `result` receives the parsed map, or none when the text is not a JSON
    /// object. Failures are logged at Error level.
    static bool GetServerResult(std::string_view response, std::optional<Json>& result);

    /// `text` with every occurrence of the configured secret key replaced, for log and error lines that
    /// carry text from outside (a response body, a transport error).
    static std::string HideSecret(std::string_view text);
};

}  // namespace KestroGM
