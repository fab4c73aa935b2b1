#pragma once
// What a recording or a replay asks of the frame loop, headless or in the window.
#include <functional>

namespace engine {
class Runtime;
}

namespace app {

/// The step of a fixed-step frame.
inline constexpr float kFixedStep = 1.0f / 60.0f;

struct FrameHooks {
    /// Before each step, with the step the loop would take: sends what is due and returns the step to
    /// take. Empty: the loop's own step.
    std::function<float(engine::Runtime&, float dt)> beforeStep;
    /// After the last frame, before the quit notification; returns the run's exit code.
    std::function<int(engine::Runtime&)> finish;
    /// Step kFixedStep every frame (at that pace) whatever the time the frames take.
    bool fixedStep = false;
    /// The window's own pointer, key, focus and pause events go nowhere: a replay plays the game.
    bool ignoreUserInput = false;
};

}  // namespace app
