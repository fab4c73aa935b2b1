/*
 * Loads each of three shipped levels in turn and checks that its floor, navigation mesh and
 * barriers work together. Each round creates its own level and walker and destroys both before the
 * next, since the mesh is looked up globally and one left over would hide a level that brings
 * none.
 */
#include <gtest/gtest.h>

#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "game/game_components.h"
#include "support/runtime_fixture.h"

using namespace engine;

namespace {

class LevelNavigationTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Game::Scripts::RegisterGameComponents();
    }
};

// Each shipped level, once loaded, has ground to stand and walk on, and its obstacles stop a run.
TEST_F(LevelNavigationTest, EveryShippedLevelHasGroundAMeshAndBarriers) {
    for (const char* name : {"Meadow", "Desert", "Glacier"}) {
        SCOPED_TRACE(name);
        GameObject* original = Resources::Load(std::string("Levels/Level_") + name);
        ASSERT_NE(original, nullptr);
        GameObject* level = Instantiate(*original);
        ASSERT_TRUE(NavMesh::HasMesh());
        RaycastHit hit;
        // The ray starts 5 units up and may travel 10, so it would also find a floor lying well
        // below zero; the height check then tells the two apart.
        ASSERT_TRUE(Physics::Raycast({0.3f, 5, 0.2f}, {0, -1, 0}, hit, 10));
        EXPECT_NEAR(hit.point.y, 0, 0.05f) << "the platform's top";
        NavMeshHit onMesh;
        EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, onMesh, 0.5f));
        int barriers = 0;
        for (Collider* c : level->GetComponentsInChildren<Collider>())
            barriers += c->gameObject().Layer() == LayerMask::NameToLayer("Barrier") ? 1 : 0;
        EXPECT_GT(barriers, 5);

        // An agent walks from one side of the arena to the other.
        GameObject* walker = GameObject::Create("walker");
        walker->transform().SetPosition({-3, 0, -1});
        auto* agent = walker->AddComponent<NavMeshAgent>();
        ASSERT_TRUE(agent->isOnNavMesh());
        ASSERT_TRUE(agent->SetDestination({3, 0, 2}));
        EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
        // The straight line from start to goal is about 6.7 units, so to end within 0.3 of the
        // goal the agent has to average at least 1.6 units a second.
        StepSeconds(4);
        EXPECT_LT(Vector3::Distance(walker->transform().Position(), {3, 0, 2}), 0.3f);
        Destroy(walker);
        Destroy(level);
        // Destruction needs a frame to take effect, and the mesh has to be gone before the next
        // level is loaded.
        Step(1);
        EXPECT_FALSE(NavMesh::HasMesh());
    }
}

}  // namespace
