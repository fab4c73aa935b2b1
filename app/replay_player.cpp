/*
 * Feeds a recorded run's input to the engine frame by frame. The caller runs BeforeStep ahead of
 * each step; it works out the coming frame from the runtime's clock, sends the events stored for
 * it in order and returns the step to take. next_ only moves forward, which relies on events in
 * frame order, as ParseReplay demands. width_, height_ and dpi_ follow the recording's screen, to
 * be compared with a window that keeps its own.
 */
#include "app/replay_player.h"

#include <fmt/format.h>

#include "app/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/debug/debug_options.h"
#include "engine/platform/screen.h"
#include "engine/runtime/runtime.h"

namespace app {

float ReplayPlayer::BeforeStep(engine::Runtime& runtime, bool setScreen) {
    // The coming frame, not the last one: with a count of 40, the events of frame 41 are due.
    const int64_t frame = runtime.clock().FrameCount() + 1;
    if (frame == 1) {
        const ReplayHeader& h = replay_.header;
        width_ = h.screenWidth, height_ = h.screenHeight, dpi_ = h.dpi;
    }
    // The recorder leaves out steps equal to this one, so a frame without a Step event runs at it.
    float dt = kFixedStep;
    for (; next_ < replay_.events.size() && replay_.events[next_].frame <= frame; ++next_) {
        const ReplayEvent& e = replay_.events[next_];
        if (e.frame < frame) continue;  // the run began after it (cannot happen in a whole recording)
        switch (e.type) {
            case ReplayEvent::Type::Pointer:
                // Pointers need an event system; the recording saw one dispatch, so one is there.
                if (auto* es = engine::EventSystem::current()) es->Feed(e.pointer, e.pointerId, e.position);
                break;
            case ReplayEvent::Type::Key:
                (e.on ? engine::Input::QueueKeyDown : engine::Input::QueueKeyUp)(e.key);
                break;
            case ReplayEvent::Type::Screen:
                // Noted even when the screen is not set, as the comparison below needs it.
                width_ = e.width, height_ = e.height, dpi_ = e.dpi;
                if (setScreen) engine::Screen::Set(e.width, e.height, e.dpi);
                break;
            case ReplayEvent::Type::Step:
                dt = e.dt;
                break;
            case ReplayEvent::Type::Focus:
                runtime.SetFocused(e.on);
                break;
            case ReplayEvent::Type::Pause:
                runtime.SetPaused(e.on);
                break;
            case ReplayEvent::Type::Option:
                // Options are looked up by name. An unknown one costs a warning and the replay
                // goes on; a known one is set if the event holds a value and pressed if not.
                if (const engine::DebugOption* o = engine::DebugPanelService::Find(e.option))
                    e.value ? engine::DebugPanelService::SetInt(*o, *e.value)
                            : engine::DebugPanelService::Invoke(*o);
                else
                    engine::Log::Warning("The replay's debug option " + e.option +
                                         " is not here; it is skipped.");
                break;
        }
    }
    // The window's screen of the previous frame: layout and input distances follow it.
    if (!setScreen && frame > 1 && !warned_ &&
        (engine::Screen::Width() != width_ || engine::Screen::Height() != height_ ||
         engine::Screen::Dpi() != dpi_)) {
        // Keeps a lasting difference from filling the log with a warning a frame.
        warned_ = true;
        engine::Log::Warning(fmt::format(
            "The window's screen ({}x{} at {} dpi) is not the recording's ({}x{} at {} "
            "dpi); the replay may go another way.",
            engine::Screen::Width(), engine::Screen::Height(), engine::Screen::Dpi(), width_, height_, dpi_));
    }
    return dt;
}

}  // namespace app
