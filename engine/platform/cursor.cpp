/*
 * Stores each request before passing it to the applier, if there is one, and registers `Reset`
 * with ProcessState.
 */
#include "engine/platform/cursor.h"

#include "engine/core/process_state.h"

namespace engine {

namespace {
const bool kRegistered = ProcessState::Register(&Cursor::Reset);
}

void Cursor::SetVisible(bool visible) {
    (void)kRegistered;
    visible_ = visible;
    if (applier_) applier_(visible);
}

void Cursor::SetApplier(std::function<void(bool)> applier) {
    applier_ = std::move(applier);
    if (applier_) applier_(visible_);
}

void Cursor::Reset() {
    visible_ = true;
    // Dropped without being called.
    applier_ = {};
}

}  // namespace engine
