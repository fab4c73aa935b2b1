#pragma once
// Plays a replay (see replay_file.h) back: before the step of each frame it sends what the recording
// holds for that frame the way the recording saw it arrive, so the frame dispatches the same input.
#include "app/replay_file.h"

namespace engine {
class Runtime;
}

namespace app {

class ReplayPlayer {
public:
    explicit ReplayPlayer(Replay replay) : replay_(std::move(replay)) {}

    const Replay& Recording() const { return replay_; }
    /// Before the step of the runtime's next frame: sends that frame's input (the screen too when
    /// `setScreen`; a window keeps its own, and a warning says so once it differs from the recording's)
    /// and returns the frame's step.
    float BeforeStep(engine::Runtime& runtime, bool setScreen);

private:
    Replay replay_;
    std::size_t next_ = 0;
    int width_ = 0, height_ = 0;
    float dpi_ = 0;
    bool warned_ = false;
};

}  // namespace app
