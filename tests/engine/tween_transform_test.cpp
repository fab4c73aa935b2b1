/*
 * Checks tweens that move, scale, rotate and punch a Transform or send it along a path. The free
 * functions that start them take the transform but no manager, so the fixture makes its own
 * manager current for the length of a test. Time passes only through Frame, which steps the
 * runtime before the tweens, so values partway through can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_manager.h"
#include "support/runtime_fixture.h"

namespace engine {
namespace {

class TransformTweens : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        TweenManager::SetCurrent(&tweens);
    }
    void TearDown() override {
        // The manager is a member of the fixture, so the global pointer to it must be dropped
        // before the fixture dies.
        TweenManager::SetCurrent(nullptr);
        RuntimeTest::TearDown();
    }
    void Frame(float dt) {
        runtime->Step(dt);
        tweens.Update(dt, dt);
    }
    TweenManager tweens;
};

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(TransformTweens, ShortcutsTargetTheTransformForKillAndComplete) {
    Transform& t = GameObject::Create("panel")->transform();
    int completed = 0;
    DoLocalMove(t, {10, 0, 0}, 1).SetEase(Ease::Linear);
    DoScale(t, 2, 1).OnComplete([&] { ++completed; });
    DoLocalRotate(t, Vector3{-114, 0, 0}, 1);
    Frame(0.5f);
    ExpectNear(t.LocalPosition(), {5, 0, 0});
    EXPECT_EQ(DoComplete(t), 3);
    EXPECT_EQ(t.LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(completed, 1);
    EXPECT_NEAR(Quaternion::Angle(t.LocalRotation(), Quaternion::Euler(-114, 0, 0)), 0, 0.05f);

    // Relative to x = 10, where the completed move left it, so the goal is 10 - 300 = -290. Killed
    // at half time, x must stop short of that.
    DoLocalMoveX(t, -300, 1).SetRelative().SetSnapping();
    Frame(0.5f);
    EXPECT_EQ(DoKill(t), 1);
    Frame(0.5f);
    EXPECT_EQ(t.LocalPosition().x, std::round(t.LocalPosition().x));
    EXPECT_LT(t.LocalPosition().x, 0);
    EXPECT_GT(t.LocalPosition().x, -290);
}

TEST_F(TransformTweens, TweensOfADestroyedObjectDieWithoutTouchingIt) {
    GameObject* o = GameObject::Create("coin");
    Transform& t = o->transform();
    Tween move = DoMove(t, {0, 5, 0}, 2);
    Sequence s = tweens.NewSequence();
    // The sequence lasts 1 + 5 seconds and the move 2, so neither can run out by itself within the
    // 0.4 seconds played here.
    s.Append(DoPunchScale(t, {0.2f, 0.2f, 0.2f}, 1)).AppendInterval(5);
    Frame(0.1f);
    Destroy(o);
    Frame(0.1f);  // the object goes at the end of this frame; the next write would hit freed memory
    Frame(0.1f);
    EXPECT_FALSE(move.IsActive());
    EXPECT_TRUE(s.IsActive());  // the sequence itself is not tied to the object
    Frame(0.1f);
}

TEST_F(TransformTweens, EulerModeTurnsPast360AndPathsMoveTheWorldPosition) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform().SetPosition({0, 0, 10});
    GameObject* o = GameObject::Create("emoji", &parent->transform());
    Transform& t = o->transform();
    DoLocalRotate(t, Vector3{0, 0, 360}, 1, RotateMode::FastBeyond360).SetEase(Ease::Linear).SetLoops(-1);
    const std::vector<Vector3> path = {{0, 0, 12}, {3, 0, 12}};
    DoPath(t, path, 5).SetEase(Ease::Linear);
    Frame(0.5f);
    EXPECT_NEAR(t.LocalEulerAngles().z, 180, 0.1f);
    Frame(0.25f);
    EXPECT_NEAR(t.LocalEulerAngles().z, 270, 0.1f);
    ExpectNear(t.Position(), {0, 0, 10.75f});  // 1 unit a second along 2 + 3 units
    Frame(2);
    // After 2.75 seconds: 2 units to the first point, then 0.75 along x.
    ExpectNear(t.Position(), {0.75f, 0, 12});
    EXPECT_TRUE(tweens.IsTweening(&t));
}

}  // namespace
}  // namespace engine
