#include "engine/platform/screen.h"

#include "engine/core/process_state.h"

namespace engine {

namespace {
const bool kRegistered = ProcessState::Register(&Screen::Reset);
}  // namespace

// Defined here, so that whatever changes the screen also links the registration above.
void Screen::Set(int width, int height, float dpi) {
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
    dpi_ = dpi > 0 ? dpi : kDefaultDpi;
}

}  // namespace engine
