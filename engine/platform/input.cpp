#include "engine/platform/input.h"

#include "engine/core/process_state.h"

namespace engine {

namespace {
Input::KeyObserver& Observer() {
    static Input::KeyObserver observer;
    return observer;
}
// Input::Reset is a new run in the same window: the observer and the keyboard stay. A fresh process has
// neither, and nobody listening for the back button.
void ResetProcessInput() {
    Input::Reset();
    Observer() = {};
    Input::SetHasKeyboard(false);
    Input::BackPressed.Clear();
}
const bool g_resetRegistered = ProcessState::Register(&ResetProcessInput);
}  // namespace

void Input::SetKeyObserver(KeyObserver observer) {
    Observer() = std::move(observer);
}

void Input::BeginFrame() {
    down_.clear();
    std::vector<Change> changes;
    changes.swap(queued_);
    bool back = false;
    for (auto& c : changes) {
        if (auto& observe = Observer()) observe(c.key, c.down);
        if (c.down) {
            if (!held_.count(c.key)) down_.insert(c.key);
            held_.insert(c.key);
            back = back || c.key == KeyCode::Escape;
        } else {
            held_.erase(c.key);
        }
    }
    if (back) BackPressed.Raise();
}

void Input::Reset() {
    queued_.clear();
    down_.clear();
    held_.clear();
    mouse_ = {};
}

}  // namespace engine
