// Answers of the GM server as the client reads them: the result check, the value model and its text
// forms, the game settings and the typed readers of remote values.
#include "engine/core/log.h"
#include "framework/gm/kes_gm_game_settings.h"
#include "framework/gm/kes_gm_helper.h"
#include "framework/gm/kes_json.h"
#include "fuzz/fuzz_support.h"

using namespace KestroGM;

namespace {

void Walk(const Json& value, int depth) {
    (void)KesJson::TextForm(value);
    if (depth > 8 || !value.is_structured()) return;
    for (const auto& element : value) Walk(element, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (engine::Log::SetConsoleEnabled(false), true);
    (void)quiet;
    std::string_view text = fuzzing::Text(data, size);
    std::optional<Json> result;
    KesGmHelper::GetServerResult(text, result);
    if (result) Walk(*result, 0);
    if (auto parsed = KesJson::TryParse(text)) Walk(*parsed, 0);
    (void)KesGmGameSettings::FromJson(text);
    (void)KesJson::ParseInt32(text);
    (void)KesJson::ParseInt64(text);
    (void)KesJson::ParseDouble(text);
    (void)KesJson::ParseBool(text);
    (void)KesGmHelper::HideSecret(text);
    return 0;
}
