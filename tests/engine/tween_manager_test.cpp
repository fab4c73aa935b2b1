/*
 * Drives a TweenManager by hand with chosen game and real time steps and checks the values that
 * its tweens write through their setters. Tweens are made by the manager, configured by chained
 * calls and held through Tween handles, which stay usable after the tween has ended. Nothing moves
 * until Update is called, apart from calls that jump at once, such as Complete, Goto, Rewind and
 * From. Counters captured by the callbacks show how often and in which situations each one fires.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/tween/tween_manager.h"

namespace engine {
namespace {

// Steps `seconds` of game and real time in frames of `dt`.
void Step(TweenManager& m, float seconds, float dt = 1.0f / 60.0f) {
    // The small subtraction keeps a quotient that rounds just above a whole number from adding a
    // frame; 36.00001 still gives 36 frames. A real remainder is rounded up, so the steps cover
    // the requested time.
    int frames = static_cast<int>(std::ceil(seconds / dt - 1e-4f));
    for (int i = 0; i < frames; ++i) m.Update(dt, dt);
}

// A value with a tween that reads and writes it. The lambdas capture this, so the box must stay in
// place and alive while the tween can still run. The box is also the tween's target, which lets
// Kill, Complete and Rewind find it by address.
struct Box {
    float value = 0;
    Tween To(TweenManager& m, float end, float duration) {
        return m.To([this] { return value; }, [this](float v) { value = v; }, end, duration).SetTarget(this);
    }
};

TEST(TweenManager, FloatTweenLandsExactlyOnItsEndAndCompletesOnce) {
    TweenManager m;
    Box box{0.1f};
    int completed = 0, killed = 0;
    Tween t = box.To(m, 0.3f, 1.0f).OnComplete([&] { ++completed; }).OnKill([&] { ++killed; });
    m.Update(0.5f, 0.5f);
    // Default ease OutQuad: 0.75 of the way at half time.
    EXPECT_NEAR(box.value, 0.1f + 0.2f * 0.75f, 1e-6f);
    EXPECT_TRUE(t.IsActive());
    // Seven more steps bring the total to 1.2 s, past the duration of 1 s, so the frames after
    // completion also show that nothing fires twice.
    for (int i = 0; i < 7; ++i) m.Update(0.1f, 0.1f);
    // Exact on purpose: the end value itself is written, not a sum of start and scaled difference
    // that might round differently.
    EXPECT_EQ(box.value, 0.3f);
    EXPECT_EQ(completed, 1);
    // OnKill also runs when a tween ends by completing, not just on an explicit kill.
    EXPECT_EQ(killed, 1);
    EXPECT_FALSE(t.IsActive());
    m.Update(1, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(m.ActiveCount(), 0);
    // The dead handle is inert.
    t.Complete();
    t.Kill();
    EXPECT_EQ(completed, 1);
}

TEST(TweenManager, StartValueIsReadAfterTheDelay) {
    TweenManager m;
    Box box;
    int started = 0;
    box.To(m, 10, 1).SetEase(Ease::Linear).SetDelay(0.5f).OnStart([&] { ++started; });
    m.Update(0.25f, 0.25f);
    box.value = 4;  // moved by someone else while the tween waits
    m.Update(0.25f, 0.25f);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(box.value, 4);
    m.Update(0.5f, 0.5f);
    // The start was read as 4 when the delay ran out, so half way to 10 is 4 + 6 * 0.5 = 7.
    // Reading it at creation would give 5.
    EXPECT_FLOAT_EQ(box.value, 7);
    EXPECT_EQ(started, 1);
}

TEST(TweenManager, LoopsRestartYoyoIncrementalAndEndless) {
    TweenManager m;
    struct Case {
        LoopType type;
        int loops;
        float at1_25, atEnd;
    };
    // One loop is 1 s, linear 0 -> 1.
    const Case cases[] = {{LoopType::Restart, 3, 0.25f, 1},
                          {LoopType::Yoyo, 2, 0.75f, 0},
                          {LoopType::Yoyo, 3, 0.75f, 1},
                          {LoopType::Incremental, 3, 1.25f, 3}};
    for (const Case& c : cases) {
        Box box;
        int steps = 0, done = 0;
        box.To(m, 1, 1)
            .SetEase(Ease::Linear)
            .SetLoops(c.loops, c.type)
            .OnStepComplete([&] { ++steps; })
            .OnComplete([&] { ++done; });
        // One full loop plus a quarter: Restart is at 0.25, Yoyo runs backwards from 1 to 0.75,
        // and Incremental continues from 1 to 1.25.
        m.Update(1.25f, 1.25f);
        EXPECT_FLOAT_EQ(box.value, c.at1_25);
        EXPECT_EQ(steps, 1);
        // The extra steps last as long as all loops together, so with the 1.25 s already spent
        // each case is certain to finish.
        Step(m, c.loops, 0.25f);
        EXPECT_EQ(box.value, c.atEnd);
        EXPECT_EQ(steps, c.loops);
        EXPECT_EQ(done, 1);
    }
    Box endless;
    int steps = 0;
    Tween t = endless.To(m, 1, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).OnStepComplete([&] {
        ++steps;
    });
    Step(m, 100.5f, 0.25f);
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(steps, 100);
    // After 100 full loops the next one has an even index and runs forwards, so half way through
    // it gives 0.5.
    EXPECT_FLOAT_EQ(endless.value, 0.5f);
    EXPECT_TRUE(std::isinf(t.Duration()));
}

TEST(TweenManager, RealTimeTweensIgnoreTheTimeScale) {
    TweenManager m;
    Box game, real;
    game.To(m, 1, 1).SetEase(Ease::Linear);
    real.To(m, 1, 1).SetEase(Ease::Linear).SetRealTime();
    m.Update(0, 0.5f);  // time scale 0: no game time passes
    EXPECT_EQ(game.value, 0);
    EXPECT_FLOAT_EQ(real.value, 0.5f);
    int fired = 0;
    // The trailing true puts this call on real time. The next call uses game time, which stands
    // still here, so its 10 is never added and the total stays 1.
    m.DelayedCall(
        0.2f, [&] { ++fired; }, true);
    m.DelayedCall(0.2f, [&] { fired += 10; });
    m.Update(0, 0.25f);
    EXPECT_EQ(fired, 1);
}

TEST(TweenManager, KillStopsWhereItIsAndCompleteJumpsToTheEnd) {
    TweenManager m;
    Box a, b, c;
    int completed = 0, killed = 0;
    for (Box* box : {&a, &b})
        box->To(m, 1, 1).SetEase(Ease::Linear).OnComplete([&] { ++completed; }).OnKill([&] { ++killed; });
    // Still waiting in its delay when Complete is called below. It shares its target with the
    // first tween on the same box, and its end value 5 must win over that tween's 1.
    Tween second = a.To(m, 5, 2).SetDelay(1).OnComplete([&] { ++completed; });
    c.To(m, 1, 1).SetId(&a);  // matched by id
    m.Update(0.5f, 0.5f);

    EXPECT_EQ(m.Kill(&b), 1);
    EXPECT_EQ(b.value, 0.5f);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(killed, 1);

    // Completing also starts what has not started yet, and then lands on its end.
    EXPECT_EQ(m.Complete(&a), 3);
    // Three tweens matched: both on this box by target and the one on c by id. The last has no
    // callback, so the completion count rises to 2, not 3.
    EXPECT_EQ(a.value, 5);
    EXPECT_EQ(c.value, 1);
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(killed, 2);
    EXPECT_FALSE(second.IsActive());
    EXPECT_EQ(m.ActiveCount(), 0);
    EXPECT_EQ(m.Kill(nullptr), 0);
}

TEST(TweenManager, KillingFromInsideCallbacksIsSafe) {
    TweenManager m;
    Box a, b, c;
    // Declared before the tweens because the callback captures the handle by reference and uses it
    // after the assignment below.
    Tween ta, tb;
    int updates = 0;
    ta = a.To(m, 1, 1).OnUpdate([&] {
        ++updates;
        ta.Kill();  // itself, from its own update
    });
    tb = b.To(m, 1, 0.1f).OnComplete([&] {
        // Both calls change the manager's set of tweens while Update is going through it.
        m.Kill(&c);  // another tween, and create one while updating
        m.To([] { return 0.0f; }, [](float) {}, 1.0f, 1.0f);
    });
    c.To(m, 1, 1);
    for (int i = 0; i < 10; ++i) m.Update(0.05f, 0.05f);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(ta.IsActive());
    EXPECT_EQ(b.value, 1);
    EXPECT_LT(c.value, 1);
    // What remains is the tween created inside the callback: it lasts 1 s and the loop covers 0.5
    // s in all.
    EXPECT_EQ(m.ActiveCount(), 1);
}

TEST(TweenManager, DeadLinkKillsInsteadOfWriting) {
    TweenManager m;
    auto box = std::make_unique<Box>();
    bool alive = true;
    int killed = 0;
    Box* raw = box.get();
    // The link is a predicate that is asked before the tween touches its getter or setter. Once it
    // returns false the tween ends silently, and the test expects no OnKill call.
    Tween t = raw->To(m, 1, 1).SetLink([&] { return alive; }).OnKill([&] { ++killed; });
    m.Update(0.5f, 0.5f);
    box.reset();
    alive = false;
    m.Update(0.5f, 0.5f);  // would write to freed memory (ASan) without the link
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(killed, 0);
}

TEST(TweenManager, SnappingRelativeAndFrom) {
    TweenManager m;
    // The relative end is 10.2 - 300 = -289.8, which snapping rounds to -290. OutBack overshoots
    // on the way, and those values must be whole as well.
    Vector2 pos{10.2f, 0};
    m.To([&] { return pos; }, [&](Vector2 v) { pos = v; }, Vector2{-300, 0}, 1)
        .SetRelative()
        .SetSnapping()
        .SetEase(Ease::OutBack);
    for (int i = 0; i < 10; ++i) {
        m.Update(0.09f, 0.09f);
        EXPECT_EQ(pos.x, std::round(pos.x));
    }
    Step(m, 0.2f);
    EXPECT_EQ(pos.x, -290);

    Box box{2};
    box.To(m, 7, 1).SetEase(Ease::Linear).From();  // 7 -> 2, at 7 at once
    EXPECT_EQ(box.value, 7);
    m.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(box.value, 4.5f);
    Box z{0};
    // From with an argument sets the start explicitly and keeps -5 as the end; without one, as
    // above, the given value becomes the start and the current value the end.
    z.To(m, -5, 0.1f).From(5.0f);
    EXPECT_EQ(z.value, 5);
    Step(m, 1);
    EXPECT_EQ(box.value, 2);
    EXPECT_EQ(z.value, -5);
}

TEST(TweenManager, IntQuaternionAndAlphaValues) {
    TweenManager m;
    int coins = 199;
    std::vector<int> seen;
    m.To([&] { return coins; },
         [&](int v) {
             coins = v;
             seen.push_back(v);
         },
         0, 1)
        .SetEase(Ease::OutCubic);
    Quaternion q = Quaternion::Identity();
    Quaternion goal = Quaternion::Euler(0, 90, 0);
    m.To([&] { return q; }, [&](Quaternion v) { q = v; }, goal, 1).SetEase(Ease::Linear);
    Color color{0.2f, 0.4f, 0.6f, 1};
    m.ToAlpha([&] { return color; }, [&](Color c) { color = c; }, 0, 1).SetEase(Ease::Linear);
    m.Update(0.5f, 0.5f);
    // Half of a 90 degree turn is 45 degrees. The comparison is by angle, which tolerates rounding
    // in the interpolation.
    EXPECT_NEAR(Quaternion::Angle(q, Quaternion::Euler(0, 45, 0)), 0, 0.01f);
    EXPECT_FLOAT_EQ(color.a, 0.5f);
    EXPECT_EQ(color.r, 0.2f);
    color.r = 0.9f;  // alpha tweens leave the other channels to others
    Step(m, 0.6f);
    EXPECT_EQ(coins, 0);
    // Rounding to whole coins must never make the count step back up while it falls.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i], seen[i - 1]);
    EXPECT_EQ(q, goal);
    EXPECT_EQ(color, (Color{0.9f, 0.4f, 0.6f, 0}));
}

TEST(TweenManager, PauseRewindRestartAndGoto) {
    TweenManager m;
    Box box;
    int completed = 0;
    Tween t = box.To(m, 1, 1).SetEase(Ease::Linear).SetTarget(&box).OnComplete([&] { ++completed; });
    m.Update(0.5f, 0.5f);
    t.Pause();
    m.Update(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(box.value, 0.5f);
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_EQ(m.PlayingCount(), 0);
    t.Play();
    m.Update(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(box.value, 0.75f);
    EXPECT_FLOAT_EQ(t.Elapsed(), 0.75f);

    // Rewind returns the number of tweens it matched, writes the start value at once and leaves
    // the tween paused.
    EXPECT_EQ(m.Rewind(&box), 1);
    EXPECT_EQ(box.value, 0);
    EXPECT_FALSE(t.IsPlaying());
    t.Goto(0.25f);
    EXPECT_FLOAT_EQ(box.value, 0.25f);
    // Restart goes back to time 0 and plays, so the next half second gives 0.5 rather than 0.75
    // counted from the Goto position.
    t.Restart();
    m.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(box.value, 0.5f);
    t.Goto(1);  // at the end, but completion (and its callback) waits for the next update
    EXPECT_EQ(box.value, 1);
    EXPECT_EQ(completed, 0);
    m.Update(0.01f, 0.01f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST(TweenManager, SlotsAreReusedAndDefaultEaseIsConfigurable) {
    TweenManager m;
    std::vector<float> values(300);
    for (int round = 0; round < 3; ++round) {
        // The lambdas hold references into the vector, which is never resized, so they stay valid
        // through all rounds.
        for (float& v : values) m.To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 0.1f);
        Step(m, 0.2f);
    }
    EXPECT_EQ(m.ActiveCount(), 0);
    // Three rounds create 900 tweens, with at most 300 alive at once. The bound can hold only if
    // finished slots are used again.
    EXPECT_LE(m.PoolSize(), 512);

    m.SetDefaultEase(Ease::Linear);
    Box box;
    box.To(m, 1, 1);
    m.Update(0.5f, 0.5f);
    // With the built-in default ease this would be 0.75.
    EXPECT_FLOAT_EQ(box.value, 0.5f);
}

}  // namespace
}  // namespace engine
