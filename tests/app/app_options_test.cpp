#include "app/app_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/headless_loop.h"
#include "engine/core/log.h"

namespace {

std::optional<int> Parse(std::vector<std::string> args, app::AppOptions& out) {
    args.insert(args.begin(), "bumpa");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return app::ParseAppOptions(static_cast<int>(argv.size()), argv.data(), out);
}

TEST(AppOptions, ParsesTheHeadlessSwitchesAndRejectsBadOnesWithCode2) {
    app::AppOptions o;
    EXPECT_EQ(Parse({"--headless", "--frames", "120", "--fast", "--data-dir", "/tmp/d", "--seed", "9",
                     "--debug-log", "--level", "Stress"},
                    o),
              std::nullopt);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_TRUE(o.fast);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.seed, 9u);
    EXPECT_TRUE(o.debugLog);
    EXPECT_EQ(o.level, "Stress");
    for (auto bad : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--frames", "x"}, {"--frames", "-3"}, {"--seed"}, {"--level", "Nope"}}) {
        app::AppOptions b;
        EXPECT_EQ(Parse(bad, b), 2) << bad[0];
    }
}

TEST(HeadlessLoop, StepsTheRequestedFramesAndSendsQuitOnce) {
    engine::Log::SetConsoleEnabled(false);
    app::AppOptions o;
    o.headless = true;
    o.fast = true;
    o.frames = 30;
    int64_t frames = 0;
    int quits = 0;
    int code = app::RunHeadless(o, [&](engine::Runtime& rt) {
        rt.AfterRoutines.Add([&] { frames = rt.clock().FrameCount(); });
        rt.ApplicationQuit.Add([&] { ++quits; });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(quits, 1);
    engine::Log::SetConsoleEnabled(true);
}

}  // namespace
