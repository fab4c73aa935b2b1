/*
 * Keeps one process-wide, non-owning pointer to the current hooks; it must be replaced or cleared
 * with null before those hooks are destroyed.
 */
#include "engine/core/frame_hooks.h"

#include <cassert>

namespace engine {

namespace {
FrameHooks* gCurrent = nullptr;
}

FrameHooks& FrameHooks::Current() {
    assert(gCurrent && "no frame hooks are current: the runtime sets them with FrameHooks::SetCurrent");
    return *gCurrent;
}

FrameHooks* FrameHooks::CurrentOrNull() {
    return gCurrent;
}

bool FrameHooks::Drawn() {
    return !gCurrent || gCurrent->drawn;
}

void FrameHooks::SetCurrent(FrameHooks* hooks) {
    gCurrent = hooks;
}

}  // namespace engine
