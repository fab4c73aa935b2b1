/*
 * Checks that stepping the runtime moves tweened objects and that a tween disappears together with
 * the object it moves.
 */
#include <gtest/gtest.h>

#include "engine/scene/game_object.h"
#include "engine/tween/transform_tweens.h"
#include "support/runtime_fixture.h"

using namespace engine;

namespace {

class RuntimeFrameTest : public testing_support::RuntimeTest {};

TEST_F(RuntimeFrameTest, TheFrameLoopDrivesTweensAndATweenDiesWithItsObject) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    DoMove(a->transform(), {10, 0, 0}, 1.0f).SetEase(Ease::Linear);
    DoMove(b->transform(), {0, 10, 0}, 1.0f);
    Step(30);
    // Thirty steps are about half of the one-second tween, so linear easing gives half of 10; the
    // tolerance covers one frame.
    EXPECT_NEAR(a->transform().Position().x, 5.0f, 0.2f);
    Destroy(b);
    Step(40);  // b's tween must not write to freed memory (the sanitizers would say so)
    EXPECT_NEAR(a->transform().Position().x, 10.0f, 1e-4f);
    EXPECT_EQ(runtime->tweens().ActiveCount(), 0);
}

}  // namespace
