#include "engine/core/clock.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

namespace {
Clock* gCurrent = nullptr;
}

Clock& Clock::Current() {
    assert(gCurrent && "no clock is current: the runtime sets one with Clock::SetCurrent");
    return *gCurrent;
}

void Clock::SetCurrent(Clock* clock) {
    gCurrent = clock;
}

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
    if (fixedDeltaTime_ <= 0) return 0;
    const int cap = std::max(1, static_cast<int>((maximumAllowedTimestep_ + kEps) / fixedDeltaTime_));
    int n = 0;
    while (accumulator_ + kEps >= fixedDeltaTime_ && n < cap) {
        accumulator_ -= fixedDeltaTime_;
        ++n;
    }
    // What the cap left owing is dropped, bar the part of a step the next frame would have run anyway.
    if (accumulator_ + kEps >= fixedDeltaTime_)
        accumulator_ = std::fmod(accumulator_, double(fixedDeltaTime_));
    if (accumulator_ < 0) accumulator_ = 0;
    return n;
}

void Clock::SetInFixedStep(bool on) {
    inFixedStep_ = on;
    if (on) fixedTime_ += fixedDeltaTime_;
}

}  // namespace engine
