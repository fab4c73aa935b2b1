/*
 * Checks what happens when a character meets placed items: its level rises or falls, food leaves
 * the level, and walls stay and act again at a new touch. The spawner begins a level built from
 * templates or shipped items, PlacedAt hands out a placed item, and the character's object is
 * either passed to CollectBy directly or moved through the items step by step. The last two tests
 * follow short effects, a copy of an eaten item and a ring on the ground, which are gone again
 * within half a second. Pooled objects are used again by later cases and rounds, so handlers,
 * scale and alpha must not carry over.
 */
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/resources/resources.h"
#include "engine/visuals/mesh_renderer.h"
#include "game/hud/pooled_looks.h"
#include "game/level_objects/collectables.h"
#include "level_objects_fixture.h"
#include "plugins/pool/object_pool_extensions.h"

using namespace level_objects_testing;
using Game::Scripts::Behaviours::LevelBehaviour;

namespace {

// Runs one table of cases through the same steps. The level stops at its bounds while the food is
// still used up: a hamburger at level 4 leaves 4, broccoli at level 0 leaves 0. A waiting
// character changes neither its level nor the item.
TEST_F(LevelObjectsTest, ARunningCharacterGrowsOrShrinksAndFoodVanishesWhileWallsStay) {
    struct Case {
        const char* kind;
        int level;
        bool running;
        int levelAfter;
        bool vanishes;
    } cases[] = {
        {"HamburgerBehaviour", 1, true, 2, true}, {"HamburgerBehaviour", 4, true, 4, true},
        {"PizzaBehaviour", 0, true, 1, true},     {"BroccoliBehaviour", 2, true, 1, true},
        {"BroccoliBehaviour", 0, true, 0, true},  {"CarrotBehaviour", 3, true, 2, true},
        {"WallBehaviour", 2, true, 1, false},     {"HamburgerBehaviour", 1, false, 1, false},
        {"WallBehaviour", 2, false, 2, false},
    };
    // Templates are made once and shared by the cases. A case finds its template by comparing the
    // kind with TypeName, so a new kind in the table needs an entry here as well.
    BaseCollectableBehaviour* originals[] = {
        Template<HamburgerBehaviour>("Hamburger"), Template<PizzaBehaviour>("Pizza"),
        Template<BroccoliBehaviour>("Broccoli"),   Template<CarrotBehaviour>("Carrot"),
        Template<WallBehaviour>("Wall"),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " level " + std::to_string(c.level) +
                     (c.running ? " running" : " waiting"));
        BaseCollectableBehaviour* original = nullptr;
        for (auto* o : originals)
            if (std::string(o->TypeName()) == c.kind) original = o;
        spawner->Begin(MakeLevel({false}, {Kind(original, 1)}));
        auto* item = PlacedAt<BaseCollectableBehaviour>(0);
        ASSERT_NE(item, nullptr);
        // Reserving first lets the test see the reservation cleared by collecting, and kept when a
        // waiting character is refused.
        item->Reserve();
        int destroyed = 0, collected = 0;
        // Pooled objects come back for the next case: the handlers go with this one.
        engine::ScopedConnection onDestroyed(
            item->Destroyed, item->Destroyed.Add([&](BaseInteractableBehaviour*) { ++destroyed; }));
        engine::ScopedConnection onCollected(
            item->Collected, item->Collected.Add([&](BaseCollectableBehaviour*) { ++collected; }));

        TestCharacter* character = Character(c.level, c.running);
        EXPECT_EQ(item->CollectBy(character->gameObject()), c.running);
        EXPECT_EQ(character->Level(), c.levelAfter);
        EXPECT_EQ(collected, c.running ? 1 : 0);
        EXPECT_EQ(item->Reserved(), !c.running) << "collecting clears the reservation";
        EXPECT_EQ(destroyed, c.vanishes ? 1 : 0) << "Destroyed only for objects that vanish";
        EXPECT_EQ(Placed(), c.vanishes ? 0 : 1);
        EXPECT_EQ(spawner->CountedObjects(c.kind), c.vanishes ? 0 : 1);
        // The placed count and the count per kind are checked right after the call, the list of
        // interactables after one more step.
        Step();
        EXPECT_EQ(spawner->GetInteractables(true).size(), c.vanishes ? 0u : 1u);
        // Signals the end of this level before the next case calls Begin on the same spawner.
        LevelBehaviour::Completed.Raise(true);
    }
}

TEST_F(LevelObjectsTest, AWallActsAtEveryNewTouchAndOnlyCharactersCollect) {
    spawner->Begin(MakeLevel({false}, {Kind(Template<WallBehaviour>("Wall"), 1)}));
    auto* wall = PlacedAt<WallBehaviour>(0);
    TestCharacter* character = Character(3, true);
    EXPECT_TRUE(wall->CollectBy(character->gameObject()));
    // The second call counts as much as the first, so the level goes from 3 to 1. CollectBy does
    // not limit itself to one hit per character; one hit per entry comes from how it is called.
    EXPECT_TRUE(wall->CollectBy(character->gameObject()));
    EXPECT_EQ(character->Level(), 1);
    EXPECT_EQ(PlacedAt<WallBehaviour>(0), wall);

    // The rock has no character component, so it must be refused.
    GameObject* rock = GameObject::Create("Rock");
    EXPECT_FALSE(wall->CollectBy(*rock));
    // None of these states may collect, and the level still being 1 afterwards shows that a
    // refused call has no side effect.
    for (CharState s : {CharState::Jumping, CharState::Eliminated, CharState::SearchingTarget}) {
        character->ForceState(s);
        EXPECT_FALSE(wall->CollectBy(character->gameObject()));
    }
    EXPECT_EQ(character->Level(), 1);
}

TEST_F(LevelObjectsTest, AStrollThroughTheShippedItemsEatsFoodAndHitsTheWallAtEachEntry) {
    // Points at x = 0, 10, 20, 30: a hamburger, broccoli, a wall; the character walks along x.
    spawner->Begin(MakeLevel({false, false, false},
                             {Kind(engine::Resources::Load<HamburgerBehaviour>("Items/Hamburger"), 1),
                              Kind(engine::Resources::Load<BroccoliBehaviour>("Items/Broccoli"), 1),
                              Kind(engine::Resources::Load<WallBehaviour>("Items/Wall"), 1)}));
    ASSERT_EQ(Placed(), 3) << log.Dump();
    TestCharacter* character = Character(2, true);
    GameObject& body = character->gameObject();
    body.AddComponent<engine::CapsuleCollider>()->SetRadius(0.3f);
    // Kinematic, because the walk sets the position directly and physics must not push the body
    // off its line.
    body.AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    // Moves 0.1 along x per step of 0.02 s, so the 10 units between two points take about 100
    // steps and triggers are met gradually. The limit of 200 steps caps one walk at 20 units and
    // ends the loop even if the position stops advancing.
    auto walkTo = [&](float x) {
        for (int i = 0; i < 200 && body.transform().Position().x < x; ++i) {
            body.transform().SetPosition(body.transform().Position() + engine::Vector3{0.1f, 0, 0});
            runtime->Step(0.02f);
        }
    };
    // Each leg ends 3 past a point, so one item lies on it. The level goes from 2 to 3, then to 2,
    // then to 1.
    body.transform().SetPosition({-3, 0, 1});
    walkTo(3);
    EXPECT_EQ(character->Level(), 3) << "the hamburger";
    EXPECT_FALSE(spawner->InteractablesSpawnPoints()[0].HasItem);
    walkTo(13);
    EXPECT_EQ(character->Level(), 2) << "the broccoli";
    walkTo(23);
    EXPECT_EQ(character->Level(), 1) << "the wall";
    // Puts the character back between the broccoli's point at 10 and the wall's at 20, so the wall
    // is entered a second time and no other item is passed.
    body.transform().SetPosition({17, 0, 1});
    walkTo(23);
    EXPECT_EQ(character->Level(), 0) << "the wall again, entered anew";
    EXPECT_TRUE(spawner->InteractablesSpawnPoints()[2].HasItem) << "the wall stays";
}

}  // namespace

namespace {

using Game::Scripts::UI::PooledLooks;

// Takes the first renderer on the object or below it, inactive ones included; there must be at
// least one, since front() is undefined on an empty list.
float AlphaOf(GameObject& o) {
    return o.GetComponentsInChildren<engine::MeshRenderer>(true).front()->GetColor().a;
}

TEST_F(LevelObjectsTest, AnEatenItemLeavesPlayAtOnceWhileAStandInOfItsLookSwellsAndFades) {
    auto* burger = Template<HamburgerBehaviour>("Hamburger");
    const std::pair<engine::PrimitiveType, engine::Color> parts[] = {
        {engine::PrimitiveType::Cylinder, {0.9f, 0.6f, 0.3f, 1}},
        {engine::PrimitiveType::Sphere, {1, 0.8f, 0.4f, 1}}};
    // Two parts with different shapes, both raised by 0.3, let the copy be checked for the number,
    // order and offset of its parts.
    for (auto [shape, colour] : parts) {
        auto* r = GameObject::Create("Part", &burger->transform())->AddComponent<engine::MeshRenderer>();
        r->SetPrimitive(shape);
        r->SetColor(colour);
        r->transform().SetLocalPosition({0, 0.3f, 0});
    }
    GameObject* holder = GameObject::Create("Pops");
    // The holder is inactive, yet a popped copy has to be active in the hierarchy, so the copy in
    // play cannot stay below it.
    holder->SetActive(false);
    PooledLooks pops(*holder);
    spawner->Begin(MakeLevel({false, false}, {Kind(burger, 2)}));

    // Each round eats its own item: round 0 takes index 0 and leaves one placed, round 1 takes
    // index 1 and leaves none.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first pop makes the stand-in" : "the next comes from the pool");
        auto* item = PlacedAt<BaseCollectableBehaviour>(size_t(round));
        ASSERT_NE(item, nullptr);
        engine::Vector3 at = item->transform().Position();
        // Pop comes before CollectBy, because it takes the look from the item and collecting
        // removes the item from play.
        GameObject* standIn = pops.Pop(*item);
        ASSERT_NE(standIn, nullptr);
        ASSERT_TRUE(item->CollectBy(Character(0, true)->gameObject()));
        EXPECT_EQ(Placed(), 1 - round) << "the item itself is gone at once";

        EXPECT_TRUE(standIn->ActiveInHierarchy());
        auto renderers = standIn->GetComponentsInChildren<engine::MeshRenderer>(true);
        ASSERT_EQ(renderers.size(), 2u) << "the item's look, and nothing of its behaviour";
        EXPECT_EQ(standIn->GetComponent<HamburgerBehaviour>(), nullptr);
        EXPECT_EQ(renderers[1]->Primitive(), engine::PrimitiveType::Sphere);
        EXPECT_NEAR(renderers[1]->transform().Position().y - at.y, 0.3f, 1e-4f);
        // Full alpha is also expected in round 1, where it shows that a reused copy was reset
        // after it had faded.
        EXPECT_EQ(AlphaOf(*standIn), 1);

        // At 0.15 s the effect is under way: larger, higher and partly faded. Another 0.3 s brings
        // the total to 0.45 s, by which time the copy must be switched off.
        StepSeconds(0.15);
        EXPECT_GT(standIn->transform().LocalScale().x, 1.2f) << "swelling";
        EXPECT_GT(standIn->transform().Position().y, at.y);
        float alpha = AlphaOf(*standIn);
        EXPECT_GT(alpha, 0);
        EXPECT_LT(alpha, 1);
        StepSeconds(0.3);
        EXPECT_FALSE(standIn->ActiveInHierarchy()) << "back in the pool";
        // The count is asked for the template kept for this look, not for the copy; 0 means that
        // none is still out.
        EXPECT_EQ(Plugins::OrvObjectPool::ObjectPoolExtensions::CountSpawned(pops.TemplateFor(*burger)), 0);
    }
}

}  // namespace

namespace {

TEST_F(LevelObjectsTest, AGroundRingSpreadsFadesAndComesBackFromThePoolAsARing) {
    GameObject* holder = GameObject::Create("Looks");
    holder->SetActive(false);
    Game::Scripts::UI::PooledLooks looks(*holder);
    // In the second round the ring must start at alpha 0.8 again and still have its own mesh,
    // although the first ring had faded.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        GameObject* ring = looks.Ring({3, 0, 4}, 2.0f, {1, 1, 1, 0.8f});
        ASSERT_NE(ring, nullptr);
        auto* renderer = ring->GetComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        EXPECT_TRUE(renderer->HasCustomMesh()) << "a ring, not the default box";
        EXPECT_NEAR(renderer->GetColor().a, 0.8f, 1e-4f);
        // Growth is measured against the ring's own first scale, so the test does not depend on
        // the size it starts with.
        float start = ring->transform().LocalScale().x;
        StepSeconds(0.2);
        EXPECT_GT(ring->transform().LocalScale().x, start);
        EXPECT_LT(renderer->GetColor().a, 0.8f);
        StepSeconds(0.3);
        EXPECT_FALSE(ring->ActiveInHierarchy());
    }
}

}  // namespace
