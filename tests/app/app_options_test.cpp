/*
 * Checks how command lines become AppOptions, how the game chooses between window and headless
 * mode, and that the headless loop runs and quits as asked. The option tests go through Parse,
 * whose result has three expected forms: no value means carry on and run, 0 means finished after
 * the help, and 2 means a refused command line. Each Parse call gets fresh options, so no setting
 * carries over from another case. The level tests need the real level files to be found when they
 * run.
 */
#include "app/app_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/headless_loop.h"
#include "engine/core/log.h"

namespace {

// The arguments are taken by value because argv needs writable text. The program name goes in
// before any pointer is taken, since inserting moves the strings and would leave earlier pointers
// dangling. The pointers are valid only until this returns.
std::optional<int> Parse(std::vector<std::string> args, app::AppOptions& out) {
    args.insert(args.begin(), "bumpa");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return app::ParseAppOptions(static_cast<int>(argv.size()), argv.data(), out);
}

TEST(AppOptions, ParsesTheHeadlessSwitchesAndRejectsBadOnesWithCode2) {
    app::AppOptions o;
    EXPECT_EQ(Parse({"--headless", "--frames", "120", "--fast", "--data-dir", "/tmp/d", "--seed", "9",
                     "--debug-log", "--level", "Stress", "--matches", "3"},
                    o),
              std::nullopt);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_TRUE(o.fast);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.seed, 9u);
    EXPECT_TRUE(o.debugLog);
    EXPECT_EQ(o.level, "Stress");
    EXPECT_EQ(o.matches, 3);
    // The cases cover an unknown option, text and a negative where a count belongs, a missing
    // value, an unknown level and a count below the minimum. Unlike --frames, which accepts 0,
    // --matches starts at 1.
    for (auto bad : std::vector<std::vector<std::string>>{{"--bogus"},
                                                          {"--frames", "x"},
                                                          {"--frames", "-3"},
                                                          {"--seed"},
                                                          {"--level", "Nope"},
                                                          {"--matches", "0"}}) {
        app::AppOptions b;
        EXPECT_EQ(Parse(bad, b), 2) << bad[0];
    }
}

// The help lists its options in four groups, each opening with a command line to copy; every option is
// in one of them.
TEST(AppOptions, HelpGroupsTheOptionsEachWithAnExample) {
    app::AppOptions o;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Parse({"--help"}, o), 0);
    std::string help = testing::internal::GetCapturedStdout();
    size_t last = 0;
    for (const char* group : {"Playing", "Screens and pictures", "Testing and tools", "GM"}) {
        // The leading newline ties the heading to the start of a line, and the rest requires the
        // example directly below it.
        size_t at = help.find(std::string("\n") + group + ":\n  for example: bumpa --");
        // This has to stop the test: a failed search would otherwise be stored as the last
        // position and spoil the comparisons that follow.
        ASSERT_NE(at, std::string::npos) << group << " in\n" << help;
        // Growing positions prove the order of the groups. Since the count starts at 0, some text
        // must also come before the first one.
        EXPECT_GT(at, last) << group;
        last = at;
    }
    EXPECT_EQ(help.find("\nOptions:"), std::string::npos) << help;
    // Three newlines in a row would mean two blank lines together.
    EXPECT_EQ(help.find("\n\n\n"), std::string::npos) << help;
    app::AppOptions summary;
    EXPECT_EQ(Parse({"--summary", "--no-vsync"}, summary), std::nullopt);
    EXPECT_TRUE(summary.summary);
    EXPECT_FALSE(summary.window.vsync);
}

TEST(AppOptions, TheWindowCanStartWithTheDebugPanelOnATabAndWithTheFakeCursor) {
    app::AppOptions o;
    EXPECT_EQ(Parse({"--debug-panel", "developer", "--fake-cursor"}, o), std::nullopt);
    EXPECT_EQ(o.window.debugPanelTab, "developer");
    EXPECT_TRUE(o.window.fakeCursor);
    app::AppOptions plain;
    EXPECT_EQ(Parse({}, plain), std::nullopt);
    EXPECT_EQ(plain.window.debugPanelTab, "");
    EXPECT_FALSE(plain.window.fakeCursor);
    app::AppOptions bad;
    // The tab name is checked while parsing, so an unknown one is refused before any window opens.
    EXPECT_EQ(Parse({"--debug-panel", "settings"}, bad), 2);
}

// A level is a file of the levels folder named by letters, digits, '_' and '-'; anything else is refused
// with one line that lists the levels there are.
TEST(AppOptions, LevelTakesTheNameOfALevelFileAndListsTheNamesOtherwise) {
    app::AppOptions o;
    EXPECT_EQ(Parse({"--level", "Meadow"}, o), std::nullopt);
    EXPECT_EQ(o.level, "Meadow");
    // "Nope" is a well-formed name without a file. The others break the naming rule with a path,
    // an absolute path, a file extension or no name at all.
    for (const char* bad : {"Nope", "../Levels/Level_Meadow", "/etc/passwd", "Meadow.json", ""}) {
        app::AppOptions b;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Parse({"--level", bad}, b), 2) << bad;
        std::string err = testing::internal::GetCapturedStderr();
        // One newline in total means the list of levels shares the line with the error.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        for (const char* name : {"Meadow", "Stress", "Summit"})
            EXPECT_NE(err.find(name), std::string::npos) << name << " in " << err;
    }
}

// The meaning of --level depends on --viewer: with it the value is a number, without it the name
// of a level file. So "4" is accepted here, while "--level 2" alone is refused.
TEST(AppOptions, TheViewerTakesABodyAPoseAndALevel) {
    app::AppOptions o;
    EXPECT_EQ(Parse({"--viewer", "Ken", "--pose", "Run", "--level", "4"}, o), std::nullopt);
    ASSERT_TRUE(o.viewer);
    EXPECT_EQ(o.viewer->body, "Ken");
    EXPECT_EQ(o.viewer->pose, "Run");
    EXPECT_EQ(o.viewer->level, 4);
    app::AppOptions plain;
    EXPECT_EQ(Parse({"--headless"}, plain), std::nullopt);
    EXPECT_FALSE(plain.viewer);
    // These are an unknown body, a level one above the accepted 4, and a pose and a numeric level
    // without the viewer they belong to.
    for (auto bad : std::vector<std::vector<std::string>>{{"--viewer", "Bob"},
                                                          {"--viewer", "Gigi", "--level", "5"},
                                                          {"--pose", "Run"},
                                                          {"--level", "2"}}) {
        app::AppOptions b;
        EXPECT_EQ(Parse(bad, b), 2) << bad[0] << " " << bad[1];
    }
}

// Each bad value gets one short line naming the option, then the --help hint, and exit code 2.
TEST(AppOptions, OutOfRangeValuesGetAOneLineErrorAndCode2) {
    // The message only has to appear somewhere in the error, so the first case for an option
    // spells out the full range and later ones just the quoted value. 18446744073709551616 is
    // 2^64, which a parser that wraps around would read as 0, and " 5" catches one that skips
    // leading spaces.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--frames", "-1"}, "--frames: expected a whole number from 0 to 2000000000, not '-1'"},
        {{"--frames", "2000000001"}, "not '2000000001'"},
        {{"--frames", "1e3"}, "not '1e3'"},
        {{"--seed", "-1"}, "--seed: expected a whole number from 0 to 18446744073709551615, not '-1'"},
        {{"--seed", "18446744073709551616"}, "not '18446744073709551616'"},
        {{"--seed", " 5"}, "not ' 5'"},
        {{"--headless", "--frames", "5", "--screenshot", "x.png"}, "cannot be used with --headless"},
        {{"--autoplay", "--input", "a.jsonl"}, "--autoplay and --input both play the pointer"},
    };
    for (const auto& c : cases) {
        app::AppOptions o;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Parse(c.args, o), 2) << c.args[1];
        std::string err = testing::internal::GetCapturedStderr();
        std::string first = err.substr(0, err.find('\n'));
        EXPECT_NE(first.find(c.message), std::string::npos) << err;
        EXPECT_LT(first.size(), 120u) << first;
        // Nothing may follow the first line, so a hint about --help has to fit on it too, within
        // the length checked above.
        EXPECT_EQ(err, first + "\n");
    }
    app::AppOptions top;
    // The limits themselves are valid: the largest seed is UINT64_MAX, and 0 is the smallest frame
    // count.
    EXPECT_EQ(Parse({"--seed", "18446744073709551615", "--frames", "0"}, top), std::nullopt);
    EXPECT_EQ(top.seed, UINT64_MAX);
    EXPECT_EQ(top.frames, 0);
}

TEST(AppOptions, WithoutADisplayTheGameRunsHeadlessUnlessAScreenshotIsAsked) {
    app::AppOptions plain;
    // The capture only keeps printed text out of the test output; its content isn't checked.
    testing::internal::CaptureStdout();
    EXPECT_EQ(app::ChooseHeadless(plain, false), std::nullopt);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(plain.headless);
    app::AppOptions shot;
    ASSERT_EQ(Parse({"--screenshot", "x.png", "--frames", "3"}, shot), std::nullopt);
    EXPECT_EQ(app::ChooseHeadless(shot, true), std::nullopt);
    EXPECT_FALSE(shot.headless);
    testing::internal::CaptureStderr();
    // The options are the same as in the accepted call above, so the missing display alone causes
    // the refusal.
    EXPECT_EQ(app::ChooseHeadless(shot, false), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--screenshot needs a display"), std::string::npos);
}

TEST(HeadlessLoop, StepsTheRequestedFramesAndSendsQuitOnce) {
    // The console setting is shared by the whole process, so it is switched back on at the end for
    // the tests that follow.
    engine::Log::SetConsoleEnabled(false);
    app::AppOptions o;
    o.headless = true;
    o.fast = true;
    o.frames = 30;
    int64_t frames = 0;
    int quits = 0;
    int code = app::RunHeadless(o, [&](engine::Runtime& rt) {
        // The value is overwritten each time the event fires, so what remains after the run is the
        // count at the last frame.
        rt.AfterRoutines.Add([&] { frames = rt.clock().FrameCount(); });
        // Counting instead of setting a flag lets the test notice a quit that is sent twice.
        rt.ApplicationQuit.Add([&] { ++quits; });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(quits, 1);
    engine::Log::SetConsoleEnabled(true);
}

}  // namespace
