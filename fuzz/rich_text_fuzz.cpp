// Label markup as texts and buttons show it.
#include "engine/ui/rich_text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzzing::Text(data, size);
    size_t length = 0;
    for (const auto& run : engine::ParseRichText(text, engine::Color::White(), false))
        length += run.text.size();
    if (length > text.size()) __builtin_trap();  // markup only ever removes characters
    (void)engine::PlainTextRuns(text, engine::Color::White(), true);
    return 0;
}
