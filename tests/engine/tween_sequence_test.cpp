/*
 * Places tweens, callbacks and pauses on the timeline of a Sequence and checks values and event
 * order as the manager advances it. Children are made by the same manager as ordinary tweens and
 * then handed to the sequence, which drives them from its own time. The fixture's log collects
 * start, completion and callback entries as strings, so order can be compared as one list. Start
 * values are read when a child begins, which lets one step continue from where the previous one
 * ended.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tween/tween_manager.h"

namespace engine {
namespace {

struct Fixture : ::testing::Test {
    TweenManager m;
    std::vector<std::string> log;
    float a = 0, b = 0;

    // Makes a linear tween that logs its name with "+" on start and "-" on completion. The
    // variable is captured by reference and must outlive the tween.
    Tween Move(float& v, float end, float duration, const char* name) {
        return m.To([&v] { return v; }, [&v](float x) { v = x; }, end, duration)
            .SetEase(Ease::Linear)
            .OnStart([this, name] { log.push_back(std::string(name) + "+"); })
            .OnComplete([this, name] { log.push_back(std::string(name) + "-"); });
    }
    auto Note(const char* what) {
        return [this, what] { log.push_back(what); };
    }
    void Step(float seconds, float dt = 0.25f) {
        // The tolerance stops accumulated rounding in t from adding a frame.
        for (float t = 0; t < seconds - 1e-4f; t += dt) m.Update(dt, dt);
    }
};

using TweenSequence = Fixture;

TEST_F(TweenSequence, AppendJoinInsertAndCallbacksRunInTimeOrder) {
    Sequence s = m.NewSequence();
    s.Append(Move(a, 1, 1, "a"))                // 0..1
        .Join(Move(b, 2, 0.5f, "b"))            // 0..0.5
        .Append(Move(a, 3, 1, "a2"))            // 1..2, starts from where a ended
        .Insert(0.5f, Move(b, 0, 0.25f, "b2"))  // 0.5..0.75
        .AppendCallback(Note("end"))            // 2
        .InsertCallback(0, Note("zero"))
        .AppendInterval(0.5f)  // ends at 2.5
        .OnComplete(Note("done"));
    // Two appended moves of 1 s and the final pause of 0.5 s. Joined and inserted children lie
    // within that span and add nothing.
    EXPECT_FLOAT_EQ(s.Duration(), 2.5f);

    Step(0.5f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    // At 0.5 s "b" ends and "b2" begins, and "b2" starts from the 2 that was just written.
    EXPECT_EQ(b, 2);
    Step(0.25f);
    EXPECT_EQ(b, 0);
    Step(0.75f);
    EXPECT_FLOAT_EQ(a, 2);  // halfway from 1 to 3
    Step(1);
    EXPECT_EQ(a, 3);
    EXPECT_FALSE(s.IsActive());
    // Entries at the same time run in the order they were added.
    const std::vector<std::string> expected = {"a+", "b+",  "zero", "b-",  "b2+", "b2-",
                                               "a-", "a2+", "a2-",  "end", "done"};
    EXPECT_EQ(log, expected);
}

TEST_F(TweenSequence, OneLongFrameStillRunsEveryStepInOrder) {
    // Colour-gradient style: each appended step starts from where the previous one ended.
    Sequence s = m.NewSequence();
    // The prepended pause shifts both moves, so "x" runs from 0.5 to 0.7 and "y" from 0.7 to 1.0.
    // At 0.8 "y" is a third of the way from 1 to 5.
    s.Append(Move(a, 1, 0.2f, "x")).Append(Move(a, 5, 0.3f, "y")).PrependInterval(0.5f);
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
    m.Update(0.8f, 0.8f);
    EXPECT_FLOAT_EQ(a, 1 + 4.0f / 3);
    EXPECT_EQ(log, (std::vector<std::string>{"x+", "x-", "y+"}));
}

TEST_F(TweenSequence, LoopsRestartAndYoyoDriveTheChildren) {
    Sequence r = m.NewSequence();
    int zeroCalls = 0;
    r.InsertCallback(0, [&] { ++zeroCalls; }).Append(Move(a, 1, 1, "a")).SetLoops(3);
    Sequence y = m.NewSequence();
    y.Append(Move(b, 1, 1, "b")).SetLoops(2, LoopType::Yoyo);
    // Both are half way through their second loop: the restarting one climbs again, the yoyo one
    // comes back down. The callback at time 0 has run once per loop begun.
    Step(1.5f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    EXPECT_EQ(zeroCalls, 2);
    Step(0.75f);
    EXPECT_FLOAT_EQ(b, 0);
    EXPECT_FALSE(y.IsActive());
    Step(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(zeroCalls, 3);
    EXPECT_FALSE(r.IsActive());

    Sequence endless = m.NewSequence();
    float c = 0;
    endless.Append(m.To([&] { return c; }, [&](float v) { c = v; }, 1.0f, 0.5f).SetEase(Ease::Linear))
        .SetLoops(-1);
    // 10.25 s is 20 loops of 0.5 s and half of another.
    Step(10.25f);
    EXPECT_TRUE(endless.IsActive());
    EXPECT_FLOAT_EQ(c, 0.5f);
}

TEST_F(TweenSequence, KillAndCompleteByTarget) {
    int owner = 0, child = 0;
    Sequence s = m.NewSequence();
    s.Append(Move(a, 1, 1, "a").SetTarget(&child)).Append(Move(b, 1, 1, "b")).SetTarget(&owner);
    Step(0.5f);
    // Killing a child's target stops only the child; the sequence goes on.
    EXPECT_EQ(m.Kill(&child), 0);
    Step(1);
    EXPECT_FLOAT_EQ(a, 0.5f);
    // The killed child keeps its place on the timeline, so "b" still starts at 1 s and is half way
    // at 1.5 s.
    EXPECT_FLOAT_EQ(b, 0.5f);
    EXPECT_TRUE(s.IsActive());
    EXPECT_EQ(m.Complete(&owner), 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(log.back(), "b-");
    EXPECT_EQ(m.ActiveCount(), 0);

    Sequence k = m.NewSequence();
    k.Append(Move(a, 9, 1, "k")).SetTarget(&owner);
    Step(0.5f);
    m.Kill(&owner);
    Step(1);
    // The child started from the 0.5 that the killed move left behind and stopped half way to 9.
    EXPECT_FLOAT_EQ(a, 0.5f + 8.5f * 0.5f);
    EXPECT_NE(log.back(), "k-");
}

TEST_F(TweenSequence, NestedSequenceWithDelaysLoopsForever) {
    // A tutorial hand: shrink, then grow another element, then both back after a pause.
    Sequence inner = m.NewSequence();
    inner.Append(Move(a, 0, 0.6f, "back").SetDelay(0.5f)).Join(Move(b, 0, 0.6f, "back2").SetDelay(0.5f));
    Sequence outer = m.NewSequence();
    // Set after the inner tweens were created but before anything runs, so 1 is what the first
    // moves read as their start.
    a = 1, b = 1;
    outer.Append(Move(a, 0.9f, 0.9f, "shrink"))
        .Append(Move(b, 1.5f, 0.9f, "grow"))
        .Append(inner)
        .SetLoops(-1);
    // The length of one loop: 0.9 + 0.9 for the two moves and 1.1 for the nested sequence, whose
    // children wait 0.5 s and then run 0.6 s.
    EXPECT_FLOAT_EQ(outer.Duration(false), 2.9f);
    Step(2.25f, 0.05f);
    // At 2.25 s the nested delay, which lasts until 2.3 s, still holds both values.
    EXPECT_NEAR(a, 0.9f, 1e-5f);
    EXPECT_NEAR(b, 1.5f, 1e-5f);
    Step(0.25f, 0.05f);
    EXPECT_NEAR(a, 0.9f * (1 - 0.2f / 0.6f), 1e-4f);  // 0.2 s into the delayed return
    Step(0.45f, 0.05f);
    // The new loop starts from the recorded 1, not from the 0 that the nested sequence left at the
    // end of the first loop.
    EXPECT_NEAR(a, 1 - 0.1f * (0.05f / 0.9f), 1e-4f);  // second loop: 0.05 s into the shrink from 1
    EXPECT_NEAR(b, 1, 1e-4f);
    EXPECT_TRUE(outer.IsActive());
    outer.Kill();
    // Killing the outer sequence takes the nested one and all their children with it.
    EXPECT_EQ(m.ActiveCount(), 0);
}

}  // namespace
}  // namespace engine
