#include "app/stop_signals.h"

#include <gtest/gtest.h>

#include <csignal>

#include "app/headless_loop.h"
#include "engine/core/process_state.h"
#include "engine/runtime/runtime.h"

namespace {

// Ctrl-C ends the headless run after its frame, with the quit notification a normal exit sends (which
// saves), and a fresh process state forgets it.
TEST(StopSignals, AnInterruptEndsTheHeadlessRunAfterItsFrameAsAQuitWould) {
    app::CatchStopSignals();
    app::AppOptions options;
    options.fast = true;
    options.frames = 100;
    int lastFrame = 0;
    bool quitNotified = false;
    auto setup = [&](engine::Runtime& rt) { rt.ApplicationQuit.Add([&] { quitNotified = true; }); };
    auto feed = [&](int frame) {
        lastFrame = frame;
        if (frame == 5) std::raise(SIGINT);
    };
    EXPECT_EQ(app::RunHeadless(options, setup, feed), 0);
    EXPECT_EQ(lastFrame, 5);
    EXPECT_TRUE(quitNotified);
    EXPECT_EQ(app::StopSignal(), SIGINT);
    engine::ProcessState::Reset();
    EXPECT_EQ(app::StopSignal(), 0);
}

}  // namespace
