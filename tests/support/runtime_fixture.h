#pragma once
#include <gtest/gtest.h>

#include <memory>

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
    engine::Clock& clock() { return runtime->clock(); }
    engine::Scene& scene() { return runtime->scene(); }

    engine::LogCapture log;
    std::unique_ptr<engine::Runtime> runtime;
};

}  // namespace testing_support
