/*
 * Builds a small stress scene from a fixed seed, steps it while items are replaced, and counts the
 * live children of both groups before and after.
 */
#include "app/stress_scene.h"

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/game_object.h"
#include "game/game_components.h"
#include "support/runtime_fixture.h"

namespace {

class StressSceneTest : public testing_support::RuntimeTest {};

TEST_F(StressSceneTest, KeepsItsCharactersAndItemsWhileItemsAreEatenAndPutBack) {
    engine::Random::Seed(3);
    Game::Scripts::RegisterGameComponents();
    app::StressSceneOptions options;
    options.characters = 10;
    options.items = 40;
    options.respawnsPerFrame = 7;
    app::BuildStressScene(scene(), options);
    engine::GameObject* root = scene().FindRoot("Stress");
    ASSERT_NE(root, nullptr);
    auto count = [&](const char* group) {
        // A group that can't be found counts as 0, and an object waiting to be destroyed is left
        // out though it is still a child.
        engine::Transform* t = root->transform().Find(group);
        int live = 0;
        for (int i = 0; t && i < t->ChildCount(); ++i)
            live += !t->GetChild(i)->gameObject().IsPendingDestroy();
        return live;
    };
    EXPECT_EQ(count("Characters"), 10);
    EXPECT_EQ(count("Items"), 40);
    // 12 frames of 7 respawns make 84, two rounds of the 40 items and 4 more.
    Step(12);  // every item replaced twice over
    EXPECT_EQ(count("Characters"), 10);
    EXPECT_EQ(count("Items"), 40);
    EXPECT_GT(engine::MeshRenderer::Active().size(), 40u * 3);
}

}  // namespace
