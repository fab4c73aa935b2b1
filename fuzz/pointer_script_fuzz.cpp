// An --input pointer script: it is refused with a reason naming the line, or it loads in frame order.
#include "app/pointer_script.h"
#include "engine/core/log.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (engine::Log::SetConsoleEnabled(false), true);
    (void)quiet;
    app::PointerScript script;
    std::string error;
    if (!script.Parse(std::string(fuzzing::Text(data, size)), "fuzz", error)) {
        if (error.rfind("fuzz", 0) != 0) __builtin_trap();  // a refusal names the script
        return 0;
    }
    const auto& events = script.Events();
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i].frame < events[i - 1].frame) __builtin_trap();
    return 0;
}
