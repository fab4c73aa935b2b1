#include "app/headless_loop.h"

#include <chrono>
#include <thread>

#include "app/stop_signals.h"
#include "engine/platform/input.h"

namespace app {

int RunHeadless(const AppOptions& options, const std::function<void(engine::Runtime&)>& setup,
                const HeadlessFeed& input, const FrameHooks& hooks) {
    using Clock = std::chrono::steady_clock;
    constexpr double kFrame = 1.0 / 60.0;
    engine::Runtime runtime;
    runtime.drawn = false;
    // Keys only come from a replay here, but they reach the game the way the window's do.
    runtime.FrameBegan.Add([] { engine::Input::BeginFrame(); });
    if (setup) setup(runtime);
    auto start = Clock::now();
    auto last = start;
    for (int frame = 0; !options.frames || frame < *options.frames; ++frame) {
        if (runtime.QuitRequested() || StopSignal() != 0) break;
        if (input) input(frame + 1);
        float dt = static_cast<float>(kFrame);
        if (hooks.beforeStep) dt = hooks.beforeStep(runtime, dt);
        if (options.fast) {
            runtime.Step(dt);
            continue;
        }
        // Keep the real pace: wait for the frame's slot, and let real time be the wall clock (unless the
        // run is recorded or replayed: then real time is the step, or the replay would depend on the pace).
        auto due = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(kFrame * (frame + 1)));
        std::this_thread::sleep_until(due);
        auto now = Clock::now();
        double real = std::chrono::duration<double>(now - last).count();
        last = now;
        if (hooks.fixedStep || hooks.beforeStep)
            runtime.Step(dt);
        else
            runtime.Step(dt, real);
    }
    int code = hooks.finish ? hooks.finish(runtime) : 0;
    runtime.NotifyQuit();
    return code;
}

}  // namespace app
