// A replay file as --replay reads it: it is refused with a reason, or it loads, and what loaded writes
// back as lines that load again to as many events.
#include "app/replay_file.h"
#include "engine/core/log.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (engine::Log::SetConsoleEnabled(false), true);
    (void)quiet;
    app::Replay replay;
    std::string error;
    if (!app::ParseReplay(std::string(fuzzing::Text(data, size)), "fuzz", replay, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    std::string again = app::HeaderLine(replay.header) + "\n";
    for (const app::ReplayEvent& e : replay.events) again += app::EventLine(e) + "\n";
    if (replay.end) again += app::EndLine(*replay.end) + "\n";
    app::Replay reread;
    if (!app::ParseReplay(again, "again", reread, error) || reread.events.size() != replay.events.size())
        __builtin_trap();
    return 0;
}
