#pragma once
// Test-only drivers for scripts/crash-test, which kills the game at random moments and then checks the
// store against what the game reported saved.
#include <cstdint>

namespace engine {
class Runtime;
}

namespace app {

struct CrashProbeOptions {
    /// At random frames, go through the real pause-and-resume path (which saves the stats) and, once the
    /// store holds everything, print "saved PlayerLevel=N CurrencyAmount=N" on stdout at once.
    bool reportSaves = false;
    /// Change PlayerLevel and CurrencyAmount every frame, upwards only (until the autoplay bot plays
    /// real matches, this is what keeps the stats moving).
    bool churnStats = false;
    uint64_t seed = 1;
};

void InstallCrashProbe(engine::Runtime& runtime, const CrashProbeOptions& options);

}  // namespace app
