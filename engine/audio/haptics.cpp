/*
 * Clamps each vibration request, then hands it to the installed device or, without one, to a
 * bounded list.
 */
#include "engine/audio/haptics.h"

#include <algorithm>

#include "engine/core/process_state.h"

namespace engine {

namespace {
const bool kRegistered = ProcessState::Register(&Haptics::Reset);
}  // namespace

void Haptics::SetOutput(std::unique_ptr<HapticsOutput> output) {
    (void)kRegistered;
    output_ = std::move(output);
}

void Haptics::Vibrate(float strength, int milliseconds) {
    (void)kRegistered;
    Vibration v{std::clamp(strength, 0.0f, 1.0f), std::max(milliseconds, 0)};
    // Tested after clamping, so a negative strength or duration counts as zero and is neither sent
    // nor recorded.
    if (v.strength <= 0.0f || v.milliseconds == 0) return;
    if (output_) {
        output_->Rumble(v);
        return;
    }
    recorded_.push_back(v);
    // Each call adds one entry, so dropping one keeps the list within its limit.
    if (recorded_.size() > kKeptVibrations) recorded_.pop_front();
}

void Haptics::Reset() {
    output_.reset();
    recorded_.clear();
}

}  // namespace engine
