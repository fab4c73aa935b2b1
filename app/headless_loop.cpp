#include "app/headless_loop.h"

#include <chrono>
#include <thread>

namespace app {

int RunHeadless(const AppOptions& options, const std::function<void(engine::Runtime&)>& setup,
                const HeadlessFeed& input) {
    using Clock = std::chrono::steady_clock;
    constexpr double kFrame = 1.0 / 60.0;
    engine::Runtime runtime;
    if (setup) setup(runtime);
    auto start = Clock::now();
    auto last = start;
    for (int frame = 0; !options.frames || frame < *options.frames; ++frame) {
        if (runtime.QuitRequested()) break;
        if (input) input(frame + 1);
        if (options.fast) {
            runtime.Step(static_cast<float>(kFrame));
            continue;
        }
        // Keep the real pace: wait for the frame's slot, and let real time be the wall clock.
        auto due = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(kFrame * (frame + 1)));
        std::this_thread::sleep_until(due);
        auto now = Clock::now();
        double real = std::chrono::duration<double>(now - last).count();
        last = now;
        runtime.Step(static_cast<float>(kFrame), real);
    }
    runtime.NotifyQuit();
    return 0;
}

}  // namespace app
