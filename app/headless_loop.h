#pragma once
#include <functional>

#include "app/app_options.h"
#include "app/frame_hooks.h"
#include "app/pointer_script.h"
#include "engine/app/runtime.h"

namespace app {

/// Runs the game without a window: builds the scene with `setup`, steps frames of 1/60 s (at the real
/// pace unless --fast) until the frame count is reached or the game asks to quit, then sends the quit
/// notification. With `input`, its events go in before the step of their frame; `hooks` may change each
/// step and decide the exit code.
int RunHeadless(const AppOptions& options, const std::function<void(engine::Runtime&)>& setup,
                PointerScript* input = nullptr, const FrameHooks& hooks = {});

}  // namespace app
