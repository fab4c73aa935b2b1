#pragma once
#include <functional>

#include "app/app_options.h"
#include "app/frame_hooks.h"
#include "engine/runtime/runtime.h"

namespace app {

/// Runs the game without a window: builds the scene with `setup`, steps frames of 1/60 s (at the real
/// pace unless --fast) until the frame count is reached, the game asks to quit or a stop signal came (see
/// CatchStopSignals), then sends the quit notification. `input` is called before each frame's step with
/// the frame's number (from 1); `hooks` may change each step and decide the exit code. Returns the exit
/// code.
using HeadlessFeed = std::function<void(int frame)>;
int RunHeadless(const AppOptions& options, const std::function<void(engine::Runtime&)>& setup,
                const HeadlessFeed& input = {}, const FrameHooks& hooks = {});

}  // namespace app
