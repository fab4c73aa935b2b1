#pragma once
// The one clock. It never reads the wall clock itself: whoever steps the frame says how much time passed,
// so tests and the headless app are exact and repeatable.
#include <cstdint>

namespace engine {

class Clock {
public:
    /// The running frame driver's clock (asserts that one runs).
    static Clock& Current();
    static void SetCurrent(Clock* clock);

    /// Scaled time of the current frame (the fixed step length inside a fixed step).
    float DeltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    /// Scaled game time since start, in seconds.
    double Time() const { return time_; }
    double UnscaledTime() const { return unscaledTime_; }
    /// Real (wall) time since start as the frame driver reported it.
    double RealtimeSinceStartup() const { return realtime_; }
    double FixedTime() const { return fixedTime_; }
    float FixedDeltaTime() const { return fixedDeltaTime_; }
    /// How far the frame has come towards the next fixed step, 0..1 (what interpolation blends by).
    float FixedStepFraction() const {
        float f = float(accumulator_ / fixedDeltaTime_);
        return f < 0 ? 0 : (f > 1 ? 1 : f);
    }
    void SetFixedDeltaTime(float dt) { fixedDeltaTime_ = dt > 0 ? dt : fixedDeltaTime_; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    /// Frames begun so far; the first frame is 1.
    int64_t FrameCount() const { return frameCount_; }
    bool InFixedStep() const { return inFixedStep_; }
    /// The largest game time one frame may advance; longer frames are clamped (a debugger stop, a hitch).
    float MaximumDeltaTime() const { return maximumDeltaTime_; }
    void SetMaximumDeltaTime(float s) { maximumDeltaTime_ = s; }
    /// The most fixed-step time one frame may run (0.1 s: five 0.02 s steps). A slow frame that owes more
    /// drops the rest, so fixed time falls behind instead of each slow frame making the next one slower.
    float MaximumAllowedTimestep() const { return maximumAllowedTimestep_; }
    void SetMaximumAllowedTimestep(float s) { maximumAllowedTimestep_ = s > 0 ? s : maximumAllowedTimestep_; }

    // Driven by the runtime's frame loop.
    void BeginFrame(float unscaledDt, double realDt);
    /// How many fixed steps this frame owes, consuming them from the accumulator.
    int TakeFixedSteps();
    void SetInFixedStep(bool on);

private:
    float deltaTime_ = 0, unscaledDeltaTime_ = 0;
    double time_ = 0, unscaledTime_ = 0, realtime_ = 0, fixedTime_ = 0;
    double accumulator_ = 0;
    float fixedDeltaTime_ = 0.02f;
    float timeScale_ = 1.0f;
    float maximumDeltaTime_ = 1.0f / 3.0f;
    float maximumAllowedTimestep_ = 0.1f;
    int64_t frameCount_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace engine
