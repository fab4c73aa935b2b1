#include "app/replay_player.h"

#include "app/frame_hooks.h"
#include "engine/app/runtime.h"
#include "engine/render/screen.h"

namespace app {

float ReplayPlayer::BeforeStep(engine::Runtime& runtime, bool setScreen) {
    const int64_t frame = runtime.clock().FrameCount() + 1;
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
        }
    }
    return dt;
}

}  // namespace app
