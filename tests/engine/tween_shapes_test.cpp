/*
 * Checks tweens whose route is more than a line between two values: paths through waypoints,
 * shakes and punches. Each test updates the manager by hand and watches the value given to the
 * setter, with a tolerance on the way and exact equality at the end.
 */
#include <gtest/gtest.h>

#include "support/expect_math.h"

#include <vector>

#include "engine/core/random.h"
#include "engine/tween/tween_manager.h"

namespace engine {
namespace {

using testing_support::ExpectNear;

TEST(TweenPath, StraightPathPassesThroughEveryWaypointAtConstantSpeed) {
    TweenManager m;
    Vector3 pos{0, 0, 0};
    // The start position is not in the list; the path adds it as the first point. The repeated
    // waypoint makes a segment of zero length, which must neither take time nor break the
    // direction.
    const std::vector<Vector3> points = {
        {1, 0, 0}, {1, 3, 0}, {1, 3, 0}, {1, 3, 4}};  // 1 + 3 + 0 + 4 = 8 long
    std::vector<Vector3> dirs;
    m.Path([&] { return pos; }, [&](Vector3 p) { pos = p; }, points, 8, PathType::Linear, 10)
        .SetEase(Ease::Linear)
        .OnPathDirection([&](Vector3 d) { dirs.push_back(d); });
    // The path is 8 long and lasts 8 s, so elapsed seconds equal distance travelled: after 3 s the
    // object is 1 along x and 2 up y.
    m.Update(1, 1);
    ExpectNear(pos, {1, 0, 0});
    m.Update(2, 2);
    ExpectNear(pos, {1, 2, 0});
    ExpectNear(dirs.back(), {0, 1, 0});
    m.Update(1, 1);
    ExpectNear(pos, {1, 3, 0});
    m.Update(2, 2);
    ExpectNear(pos, {1, 3, 2});
    ExpectNear(dirs.back(), {0, 0, 1});
    m.Update(5, 5);
    EXPECT_EQ(pos, (Vector3{1, 3, 4}));
}

TEST(TweenPath, CurvedPathStartsWhereTheObjectIsAndEndsOnTheLastPoint) {
    TweenManager m;
    Vector3 pos{5, 0, 0};
    // Offsets from the starting position, not from each other, so the path ends at {5, 0, 0} + {0,
    // 2, 2} = {5, 2, 2}.
    const std::vector<Vector3> offsets = {{0, 2, 0}, {0, 2, 2}};
    m.Path([&] { return pos; }, [&](Vector3 p) { pos = p; }, offsets, 1, PathType::CatmullRom, 10)
        .SetRelative()
        .SetEase(Ease::Linear);
    m.Update(0.001f, 0.001f);
    ExpectNear(pos, {5, 0, 0}, 0.02f);
    m.Update(2, 2);
    EXPECT_EQ(pos, (Vector3{5, 2, 2}));
}

TEST(TweenShake, ShakeMovesAndReturnsExactlyToTheStart) {
    // A fixed seed makes the random directions, and so the bounds checked below, repeatable.
    Random::Seed(7);
    TweenManager m;
    const Vector3 start{1, 2, 3};
    Vector3 pos = start;
    Quaternion rot = Quaternion::Euler(0, 30, 0);
    const Quaternion rotStart = rot;
    float scalar = 4;
    m.Shake([&] { return pos; }, [&](Vector3 p) { pos = p; }, 0.5f, {0.06f, 0.06f, 0.06f}, 10, 90, true)
        .SetEase(Ease::OutElastic);
    m.Shake([&] { return rot; }, [&](Quaternion q) { rot = q; }, 0.5f, {0, 0, 20});
    m.Punch([&] { return scalar; }, [&](float v) { scalar = v; }, {1, 0, 0}, 0.5f, 10, 1);
    float maxOffset = 0, maxScalar = 0;
    for (int i = 0; i < 30; ++i) {
        m.Update(1.0f / 60, 1.0f / 60);
        maxOffset = std::max(maxOffset, Vector3::Distance(pos, start));
        maxScalar = std::max(maxScalar, scalar - 4);
        // With 0.06 on each axis the furthest corner is 0.06 * sqrt(3), about 0.104, just under
        // this limit of 0.105.
        EXPECT_LE(Vector3::Distance(pos, start), 0.06f * 1.75f);
    }
    // Thirty steps of 1/60 s may add up to slightly less than 0.5 s, so one more update makes sure
    // that everything has finished.
    m.Update(0.1f, 0.1f);
    EXPECT_GT(maxOffset, 0.02f);
    EXPECT_GT(maxScalar, 0.5f);
    EXPECT_EQ(pos, start);
    EXPECT_EQ(rot, rotStart);
    EXPECT_EQ(scalar, 4);
    EXPECT_EQ(m.ActiveCount(), 0);
}

TEST(TweenShake, EndlessShakeIsStoppedByTargetAndPutBack) {
    TweenManager m;
    Vector3 hip{0, 1, 0};
    int owner = 0;
    m.Shake([&] { return hip; }, [&](Vector3 p) { hip = p; }, 0.5f, {0.06f, 0.06f, 0.06f})
        .SetLoops(-1)
        .SetTarget(&owner);
    for (int i = 0; i < 100; ++i) m.Update(0.013f, 0.013f);
    EXPECT_TRUE(m.IsTweening(&owner));
    EXPECT_EQ(m.Kill(&owner), 1);
    // A kill leaves the value wherever the shake had moved it, so the caller restores it. The
    // update after this shows that the dead shake no longer writes.
    hip = {0, 1, 0};
    m.Update(0.1f, 0.1f);
    EXPECT_EQ(hip, (Vector3{0, 1, 0}));
}

}  // namespace
}  // namespace engine
