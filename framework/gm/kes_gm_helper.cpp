/*
 * Decides whether a server answer means success and masks the configured secret key in text bound
 * for the log. GetServerResult parses the answer, hands out the object and accepts only return
 * code 0; the outside text in its error lines passes through HideSecret.
 */
#include "framework/gm/kes_gm_helper.h"

#include "framework/gm/kes_gm.h"

namespace KestroGM {

KestroLog::KesLog& KesGmHelper::Log() {
    static KestroLog::KesLog log("KesGmHelper", KestroLog::DebugLevels::Info);
    return log;
}

bool KesGmHelper::GetServerResult(std::string_view response, std::optional<Json>& result) {
    result.reset();
    Json parsed;
    try {
        parsed = KesJson::Parse(response);
    } catch (const Json::exception&) {
        Log().Error("Response CAN NOT be parsed: " + HideSecret(response));
        return false;
    }
    if (parsed.is_object()) result = std::move(parsed);

    // The log shows -1 when the field is missing. A value that is not an integer, such as "abc",
    // sets code to 0, so success also requires parsedCode.
    int code = -1;
    bool present = result && result->contains("ServerReturnCode");
    bool parsedCode = false;
    if (present) {
        auto value = KesJson::ParseInt32(KesJson::TextForm((*result)["ServerReturnCode"]));
        parsedCode = value.has_value();
        code = value.value_or(0);
    }
    // On a non-zero code, result stays filled, so the caller can still read the answer.
    if (present && parsedCode && code == 0) return true;

    std::string line = "Server Error! ServerReturnCode: " + std::to_string(code);
    if (present)
        line +=
            " result[\"ServerReturnCode\"] = " + HideSecret(KesJson::TextForm((*result)["ServerReturnCode"]));
    Log().Error(line);
    return false;
}

std::string KesGmHelper::HideSecret(std::string_view text) {
    std::string out(text);
    const KesGmConfig* config = KesGm::Config();
    // An empty key must leave here, since find would match it at every position.
    if (!config || config->SecretKey().empty()) return out;
    const std::string& secret = config->SecretKey();
    // The search resumes 5 characters on, just past the inserted asterisks, so the mask itself is
    // not scanned again.
    for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 5))
        out.replace(at, secret.size(), "*****");
    return out;
}

}  // namespace KestroGM
