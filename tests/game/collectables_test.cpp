#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/resources/resources.h"
#include "game/level_objects/collectables.h"
#include "level_objects_fixture.h"

using namespace level_objects_testing;
using Game::Scripts::Behaviours::LevelBehaviour;

namespace {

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
        Step();
        EXPECT_EQ(spawner->GetInteractables(true).size(), c.vanishes ? 0u : 1u);
        LevelBehaviour::Completed.Raise(true);
    }
}

TEST_F(LevelObjectsTest, AWallActsAtEveryNewTouchAndOnlyCharactersCollect) {
    spawner->Begin(MakeLevel({false}, {Kind(Template<WallBehaviour>("Wall"), 1)}));
    auto* wall = PlacedAt<WallBehaviour>(0);
    TestCharacter* character = Character(3, true);
    EXPECT_TRUE(wall->CollectBy(character->gameObject()));
    EXPECT_TRUE(wall->CollectBy(character->gameObject()));
    EXPECT_EQ(character->Level(), 1);
    EXPECT_EQ(PlacedAt<WallBehaviour>(0), wall);

    GameObject* rock = GameObject::Create("Rock");
    EXPECT_FALSE(wall->CollectBy(*rock));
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
    body.AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    auto walkTo = [&](float x) {
        for (int i = 0; i < 200 && body.transform().Position().x < x; ++i) {
            body.transform().SetPosition(body.transform().Position() + engine::Vector3{0.1f, 0, 0});
            runtime->Step(0.02f);
        }
    };
    body.transform().SetPosition({-3, 0, 1});
    walkTo(3);
    EXPECT_EQ(character->Level(), 3) << "the hamburger";
    EXPECT_FALSE(spawner->InteractablesSpawnPoints()[0].HasItem);
    walkTo(13);
    EXPECT_EQ(character->Level(), 2) << "the broccoli";
    walkTo(23);
    EXPECT_EQ(character->Level(), 1) << "the wall";
    body.transform().SetPosition({17, 0, 1});
    walkTo(23);
    EXPECT_EQ(character->Level(), 0) << "the wall again, entered anew";
    EXPECT_TRUE(spawner->InteractablesSpawnPoints()[2].HasItem) << "the wall stays";
}

}  // namespace
