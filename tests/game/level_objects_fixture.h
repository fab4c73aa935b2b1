/*
 * Builds a small level in memory and gives tests short ways to read what the spawn controller did
 * with it. The path is the same for each test: make templates, pass them as kinds to MakeLevel,
 * hand the resulting level to the controller's Begin, then look at the points through Placed and
 * PlacedAt. MakeLevel also leaves its point component in a shared field, so a test can still move
 * points or change kinds before or after Begin.
 */
#pragma once
// The level-object tests' world: a spawn controller on a managers object, inactive templates, levels
// with spawn points in a row, characters on a stand-in body, and stand-ins for an item and a jumper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character_fixture.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "game/characters/character_controller.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/game_components.h"
#include "game/level_objects/spawn_controller.h"
#include "game/level_objects/spawn_point_behaviour.h"
#include "support/runtime_fixture.h"

namespace level_objects_testing {

using namespace Game::Scripts::LevelObjects;
using engine::GameObject;
using Game::Scripts::Behaviours::BumpaLevelBehaviour;
using Game::Scripts::Characters::CharacterController;
using Game::Scripts::Characters::CharState;

/// An item kind that records what the spawn controller tells it.
class ProbeItem final : public BaseInteractableBehaviour {
public:
    BUMPA_COMPONENT(ProbeItem)
    std::vector<BaseInteractableBehaviour*> told;
    // Keeps the calls in order, so a test can compare the whole sequence and not just the number
    // of calls.
    void OnInteractableSpawned(BaseInteractableBehaviour* placed) override { told.push_back(placed); }
    void Take() { DestroyItem(); }
};

class TestCharacter final : public CharacterController {
public:
    BUMPA_COMPONENT(TestCharacter)
    void ForceState(CharState state) { SetState(state); }
};

/// Something that lands on a ball: only its level and transform matter to the ball.
class TestJumper final : public engine::Component, public Game::Scripts::Characters::IJumpTarget {
public:
    BUMPA_COMPONENT(TestJumper)
    int level = 0;
    IJumpTarget* ConnectedTarget() const override { return nullptr; }
    // Both bases deal in a transform; this override answers the jump interface with the
    // component's own.
    engine::Transform& transform() const override { return Component::transform(); }
    engine::Transform* JumpDestination() const override { return nullptr; }
    int Level() const override { return level; }
    bool CanBeJumpedOn() const override { return false; }
    bool IsBuffer() const override { return false; }
    void OnJumpStart() override {}
    void OnJumpComplete(IJumpTarget*, Action) override {}
};

class LevelObjectsTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Game::Scripts::RegisterGameComponents();
        // These types belong to the tests, so the game's own registration above cannot know them.
        engine::ComponentRegistry::Register<ProbeItem>();
        engine::ComponentRegistry::Register<TestJumper>();
        engine::ComponentRegistry::Register<character_testing::StandInBody>();
        templates = GameObject::Create("Templates");
        // The parent is switched off before any template is put under it, so templates are never
        // active in the scene; they serve only as sources for the placed objects.
        templates->SetActive(false);
        spawner = GameObject::Create("Managers")->AddComponent<SpawnController>();
        ASSERT_EQ(SpawnController::Instance(), spawner);
    }

    // Makes a named object under the inactive parent and returns its new component, ready to be
    // passed to Kind.
    template <class T>
    T* Template(const std::string& name) {
        return GameObject::Create(name, &templates->transform())->AddComponent<T>();
    }

    /// A level with points at x = 0, 10, 20, ... (the given connectable flags) and the given kinds.
    BumpaLevelBehaviour* MakeLevel(std::vector<bool> connectable, std::vector<PoolingObjectsCounts> kinds) {
        GameObject* root = GameObject::Create("Level");
        auto* level = root->AddComponent<BumpaLevelBehaviour>();
        level->ItemsParent = GameObject::Create("Items", &root->transform());
        GameObject* pointsObject = GameObject::Create("Points", &root->transform());
        points = pointsObject->AddComponent<SpawnPointBehaviour>();
        for (size_t i = 0; i < connectable.size(); ++i) {
            GameObject* p = GameObject::Create("P" + std::to_string(i), &pointsObject->transform());
            // The third point, i = 2, stands at (20, 0.5, 1). Tests rely on this spacing of 10
            // when they expect a position.
            p->transform().SetPosition({10.0f * float(i), 0.5f, 1});
            points->InteractableSpawnPoints.push_back({&p->transform(), connectable[i]});
        }
        points->PoolingObjects = std::move(kinds);
        return level;
    }
    // Fills in only three fields. A test that needs respawning sets the remaining ones on the
    // returned copy before handing it to MakeLevel.
    static PoolingObjectsCounts Kind(BaseInteractableBehaviour* item, int count, bool connectable = false) {
        PoolingObjectsCounts k;
        k.InteractableBehaviour = item;
        k.Count = count;
        k.IsConnectable = connectable;
        return k;
    }
    int Placed() const {
        int n = 0;
        for (auto& p : spawner->InteractablesSpawnPoints()) n += p.HasItem;
        return n;
    }
    // The result is null when the item at the point is not a T, so check it before use. The index
    // is not checked against the number of points.
    template <class T>
    T* PlacedAt(size_t point) const {
        return dynamic_cast<T*>(spawner->InteractablesSpawnPoints()[point].BaseInteractableBehaviour.Get());
    }
    // The body has to exist before Initialize, and the upgrades come after it: level 2 means two
    // upgrades of a fresh body. Move comes last, so a character made with running false stays
    // waiting.
    TestCharacter* Character(int level, bool running) {
        GameObject* o = GameObject::Create("Character");
        auto* body =
            GameObject::Create("Body", &o->transform())->AddComponent<character_testing::StandInBody>();
        auto* c = o->AddComponent<TestCharacter>();
        c->Initialize();
        for (int i = 0; i < level; ++i) body->Upgrade();
        if (running) c->Move();
        return c;
    }

    GameObject* templates = nullptr;
    SpawnController* spawner = nullptr;
    // Belongs to the level made last; a further MakeLevel call replaces it, and it is null before
    // the first one.
    SpawnPointBehaviour* points = nullptr;
};

}  // namespace level_objects_testing
