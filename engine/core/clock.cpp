#include "engine/core/clock.h"

#include <algorithm>

namespace engine {

void Clock::BeginFrame(float unscaledDt, double realDt) {
    unscaledDt = std::clamp(unscaledDt, 0.0f, maximumDeltaTime_);
    ++frameCount_;
    unscaledDeltaTime_ = unscaledDt;
    deltaTime_ = unscaledDt * timeScale_;
    unscaledTime_ += unscaledDt;
    time_ += deltaTime_;
    realtime_ += std::max(0.0, realDt);
    accumulator_ += deltaTime_;
}

int Clock::TakeFixedSteps() {
    // A small tolerance so that 0.02 s frames give exactly one step each despite rounding.
    constexpr double kEps = 1e-7;
    int n = 0;
    while (accumulator_ + kEps >= fixedDeltaTime_ && fixedDeltaTime_ > 0) {
        accumulator_ -= fixedDeltaTime_;
        ++n;
    }
    if (accumulator_ < 0) accumulator_ = 0;
    return n;
}

void Clock::SetInFixedStep(bool on) {
    inFixedStep_ = on;
    if (on) fixedTime_ += fixedDeltaTime_;
}

}  // namespace engine
