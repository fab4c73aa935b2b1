// The debug panel's parts that need no window: the three-finger tap and the log's level filter.
#include <gtest/gtest.h>

#include "app/window/log_history.h"
#include "app/window/three_finger_tap.h"

namespace {

using bumpa::window::LogHistory;
using bumpa::window::LogLevelFilter;
using bumpa::window::ThreeFingerTap;

// Scripted finger events and log calls run through the panel's two window-free parts. Play feeds
// one Touch list, in time order, to a fresh ThreeFingerTap and says whether some lift completed a
// tap. The log test writes through the engine's log and reads the lines back from a LogHistory
// under each filter level.
struct Touch {
    char what;  // d(own), m(ove), u(p)
    int finger;
    double at;
    float x = 100;
};

bool Play(const std::vector<Touch>& touches) {
    ThreeFingerTap tap;
    bool recognised = false;
    for (const auto& t : touches) {
        if (t.what == 'd') tap.Down(t.finger, t.at, {t.x, 100});
        if (t.what == 'm') tap.Move(t.finger, {t.x, 100});
        // Up is called before the ||, so each lift reaches the tap even after one was recognised;
        // the other way round, later lifts would be skipped.
        if (t.what == 'u') recognised = tap.Up(t.finger, t.at) || recognised;
    }
    return recognised;
}

TEST(ThreeFingerTap, OnlyThreeFingersDownTogetherThatLiftSoonWithoutMovingTap) {
    struct Case {
        const char* name;
        std::vector<Touch> touches;
        bool tap;
    } cases[] = {
        {"three quick fingers",
         {{'d', 1, 0}, {'d', 2, 0.05}, {'d', 3, 0.1}, {'u', 1, 0.2}, {'u', 2, 0.2}, {'u', 3, 0.25}},
         true},
        {"two fingers", {{'d', 1, 0}, {'d', 2, 0.05}, {'u', 1, 0.2}, {'u', 2, 0.2}}, false},
        {"four fingers",
         {{'d', 1, 0},
          {'d', 2, 0},
          {'d', 3, 0},
          {'d', 4, 0},
          {'u', 1, 0.1},
          {'u', 2, 0.1},
          {'u', 3, 0.1},
          {'u', 4, 0.1}},
         false},
        {"held too long",
         {{'d', 1, 0}, {'d', 2, 0}, {'d', 3, 0}, {'u', 1, 0.9}, {'u', 2, 0.9}, {'u', 3, 0.9}},
         false},
        {"third comes late",
         {{'d', 1, 0}, {'d', 2, 0}, {'d', 3, 0.5}, {'u', 1, 0.55}, {'u', 2, 0.55}, {'u', 3, 0.55}},
         false},
        {"a finger slides",
         {{'d', 1, 0},
          {'d', 2, 0},
          {'d', 3, 0},
          {'m', 2, 0.1, 300},
          {'u', 1, 0.2},
          {'u', 2, 0.2},
          {'u', 3, 0.2}},
         false},
        {"never three at once",
         {{'d', 1, 0}, {'d', 2, 0}, {'u', 1, 0.1}, {'d', 3, 0.15}, {'u', 2, 0.2}, {'u', 3, 0.2}},
         false},
    };
    // In "third comes late" finger 3 lands 0.5 s after the first, where the accepted row has 0.1
    // s. In "never three at once" finger 1 lifts at 0.1, before finger 3 lands at 0.15, so at most
    // two are down together.
    for (const auto& c : cases) EXPECT_EQ(Play(c.touches), c.tap) << c.name;
    // A second tap after the first is recognised again.
    ThreeFingerTap tap;
    for (double start : {0.0, 1.0}) {
        for (int f = 1; f <= 3; ++f) tap.Down(f, start, {0, 0});
        // The same object serves both rounds, so state left over from the first tap would spoil
        // the second; the last lift alone reports it.
        EXPECT_FALSE(tap.Up(1, start + 0.1));
        EXPECT_FALSE(tap.Up(2, start + 0.1));
        EXPECT_TRUE(tap.Up(3, start + 0.1));
    }
}

TEST(LogHistory, KeepsTheLatestLinesAndFiltersByLevel) {
    engine::Log::SetConsoleEnabled(false);
    // Five lines go into room for four, so "old" is missing under even the widest filter.
    LogHistory history(4);
    engine::Log::Info("old");
    // Sent as a warning, yet the Info filter leaves it out: the [DEBUG] mark in the text decides
    // its level.
    engine::Log::Warning("[DEBUG] [KesGm]: detail");
    engine::Log::Info("plain");
    engine::Log::Warning("careful");
    engine::Log::Error("broken");
    auto texts = [&](LogLevelFilter f) {
        std::string s;
        for (const auto& l : history.Lines(f)) s += l.text + "|";
        return s;
    };
    EXPECT_EQ(texts(LogLevelFilter::Debug), "[DEBUG] [KesGm]: detail|plain|careful|broken|");
    EXPECT_EQ(texts(LogLevelFilter::Info), "plain|careful|broken|");
    EXPECT_EQ(texts(LogLevelFilter::Warning), "careful|broken|");
    EXPECT_EQ(texts(LogLevelFilter::Error), "broken|");
    history.Clear();
    EXPECT_EQ(texts(LogLevelFilter::Debug), "");
    engine::Log::SetConsoleEnabled(true);
}

}  // namespace
