#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/runtime/runtime.h"

namespace testing_support {

/// A fresh engine runtime per test, stepped explicitly; the console stays quiet and lines are captured.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        engine::Random::Seed(1234);
        runtime = std::make_unique<engine::Runtime>();
    }
    void TearDown() override {
        runtime.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    /// Steps `frames` frames of `dt` seconds each.
    void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) runtime->Step(dt);
    }
    /// Steps frames of `dt` until `seconds` of unscaled time have passed.
    void StepSeconds(double seconds, float dt = 1.0f / 60.0f) {
        int frames = static_cast<int>(seconds / dt + 0.5);
        Step(frames, dt);
    }
    /// How long StepUntil keeps stepping: at most `frames` frames of `dt`, and, when `wall` is set, at most
    /// that much wall-clock time. `pause` is real time between frames, so that a peer on another thread
    /// (a loopback server) answers within a realistic number of frames.
    struct StepBudget {
        int frames = 2000;
        std::chrono::milliseconds wall{0};
        std::chrono::milliseconds pause{0};
        float dt = 1.0f / 60.0f;
    };
    /// Loopback peers: paced frames, limited by wall-clock time only.
    static StepBudget Loopback(std::chrono::milliseconds wall) {
        return {
            .frames = std::numeric_limits<int>::max(), .wall = wall, .pause = std::chrono::milliseconds(2)};
    }
    /// Steps frames until `done` holds; false when the budget ran out first.
    bool StepUntil(const std::function<bool()>& done, const StepBudget& budget) {
        auto end = std::chrono::steady_clock::now() + budget.wall;
        for (int i = 0; !done(); ++i) {
            if (i >= budget.frames) return false;
            if (budget.wall.count() > 0 && std::chrono::steady_clock::now() > end) return false;
            runtime->Step(budget.dt);
            if (budget.pause.count() > 0) std::this_thread::sleep_for(budget.pause);
        }
        return true;
    }
    /// With the fixture's own budget (`stepBudget`).
    bool StepUntil(const std::function<bool()>& done) { return StepUntil(done, stepBudget); }
    /// With the fixture's own budget and another wall-clock limit.
    bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds wall) {
        StepBudget budget = stepBudget;
        budget.wall = wall;
        return StepUntil(done, budget);
    }
    engine::Clock& clock() { return runtime->clock(); }
    engine::Scene& scene() { return runtime->scene(); }

    engine::LogCapture log;
    std::unique_ptr<engine::Runtime> runtime;
    /// What StepUntil(done) spends; fixtures that talk to loopback peers set Loopback(...).
    StepBudget stepBudget;
};

}  // namespace testing_support
