/*
 * Drives the spawner through whole levels and checks where objects land, when they come back and
 * what the queries return. A test builds a level from one connectable flag per point and a list of
 * kinds, hands it to Begin and lets time pass. PlacedAt and Placed show what stands on the points,
 * while CountedObjects is the spawner's own tally, which can be higher.
 */
#include <gtest/gtest.h>

#include "game/level_objects/collectables.h"
#include "level_objects_fixture.h"
#include "support/configure_fields.h"

using namespace level_objects_testing;
using Game::Scripts::Behaviours::LevelBehaviour;

namespace {

TEST_F(LevelObjectsTest, MissingPointsAreCountedAndRespawnWaitsUntilOneIsTakenBack) {
    PoolingObjectsCounts kind = Kind(Template<ProbeItem>("Probe"), 3);
    kind.Respawnable = true;
    kind.RespawnLimit = 1;
    // The middle point is connectable and the kind is not, so two objects are placed while the
    // tally still reaches 3. With the tally full, the three seconds below bring no further object.
    spawner->Begin(MakeLevel({false, true, false}, {kind}));
    EXPECT_TRUE(spawner->ObjectsCreated());
    EXPECT_EQ(Placed(), 2) << "one of the three points takes only connectable objects";
    EXPECT_EQ(spawner->CountedObjects("ProbeItem"), 3);
    StepSeconds(3);
    EXPECT_EQ(Placed(), 2);

    PlacedAt<ProbeItem>(0)->Take();
    EXPECT_EQ(spawner->CountedObjects("ProbeItem"), 2);
    EXPECT_EQ(Placed(), 1);
    // Taking one object lowered the tally from 3 to 2, and 1.1 s is longer than the respawn
    // interval of 1 s, so an attempt falls within it.
    StepSeconds(1.1);
    EXPECT_EQ(Placed(), 2) << "the freed point is filled again at the next attempt";
    EXPECT_EQ(spawner->CountedObjects("ProbeItem"), 3);
}

TEST_F(LevelObjectsTest, RespawnAttemptsComeAtGrowingIntervalsOnGameTime) {
    PoolingObjectsCounts kind = Kind(Template<ProbeItem>("Probe"), 1);
    kind.Respawnable = true;
    kind.RespawnLimit = 5;
    kind.Excess = true;
    kind.ExcessTime = 2;
    spawner->Begin(MakeLevel({false}, {kind}));
    // The spawner raises the limit in the points' own entry; the local kind was copied into the
    // level and keeps its 5.
    PoolingObjectsCounts& live = points->PoolingObjects[0];
    // Attempts at about 5, 5 + 7 and 12 + 9 seconds, whether or not an object was placed.
    struct Mark {
        // The marks lie 0.1 s before and after each attempt. The limit is the interval then in
        // force: the attempt at 5 s adds ExcessTime, 5 + 2 = 7.
        double at;
        float limit;
    } marks[] = {{4.9, 5}, {5.1, 7}, {11.9, 7}, {12.1, 9}, {20.9, 9}, {21.1, 11}};
    double now = 0;
    for (const Mark& m : marks) {
        StepSeconds(m.at - now);
        now = m.at;
        EXPECT_FLOAT_EQ(live.RespawnLimit, m.limit) << "at " << m.at << " s";
    }
    // At half the time scale the next 11 s of game time take 22 s.
    clock().SetTimeScale(0.5f);
    // The next attempt is due at 21 + 11 = 32 s of game time. From the last mark at 21.1, 21.6 s
    // at half speed reach 31.9, and 0.4 s more reach 32.1.
    StepSeconds(21.6);
    EXPECT_FLOAT_EQ(live.RespawnLimit, 11);
    StepSeconds(0.4);
    EXPECT_FLOAT_EQ(live.RespawnLimit, 13);
}

TEST_F(LevelObjectsTest, PlacementFollowsTheConnectableFlagsAndTellsEveryPlacedObject) {
    ProbeItem* balls = Template<ProbeItem>("Ball");
    HamburgerBehaviour* food = Template<HamburgerBehaviour>("Food");
    // The game's item templates stand on their origin, so the game scene puts them on the platform (0).
    testing_support::ConfigureFields(*spawner, {{"_itemHeight", 0}});
    // Five balls find only the connectable points 0 and 2; the hamburger takes the first plain
    // point, 1, and points 3 and 4 stay empty.
    spawner->Begin(MakeLevel({true, false, true, false, false}, {Kind(balls, 5, true), Kind(food, 1)}));
    auto& pts = spawner->InteractablesSpawnPoints();
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_TRUE(PlacedAt<ProbeItem>(0) && PlacedAt<ProbeItem>(2));
    EXPECT_TRUE(PlacedAt<HamburgerBehaviour>(1));
    EXPECT_FALSE(pts[3].HasItem || pts[4].HasItem);
    engine::Vector3 at = PlacedAt<ProbeItem>(2)->transform().Position();
    EXPECT_FLOAT_EQ(at.x, 20);
    EXPECT_FLOAT_EQ(at.y, 0);
    EXPECT_FLOAT_EQ(at.z, 1);

    // The first ball heard of itself, the second ball and the hamburger; the second of itself and the
    // hamburger.
    ProbeItem* first = PlacedAt<ProbeItem>(0);
    ProbeItem* second = PlacedAt<ProbeItem>(2);
    // Objects are told in order of placement, kind after kind, so the ball at point 2 comes before
    // the hamburger at point 1.
    EXPECT_EQ(first->told,
              (std::vector<BaseInteractableBehaviour*>{first, second, PlacedAt<HamburgerBehaviour>(1)}));
    EXPECT_EQ(second->told,
              (std::vector<BaseInteractableBehaviour*>{second, PlacedAt<HamburgerBehaviour>(1)}));
}

TEST_F(LevelObjectsTest, QueriesLeaveOutReservedObjectsUnlessAskedAndFilterByKind) {
    // Kinds fill the points in list order: hamburgers at 0 and 1, broccoli at 2, the wall at 3.
    spawner->Begin(MakeLevel({false, false, false, false}, {Kind(Template<HamburgerBehaviour>("H"), 2),
                                                            Kind(Template<BroccoliBehaviour>("B"), 1),
                                                            Kind(Template<WallBehaviour>("W"), 1)}));
    PlacedAt<HamburgerBehaviour>(1)->Reserve();
    EXPECT_EQ(spawner->GetInteractables(true).size(), 4u);
    EXPECT_EQ(spawner->GetInteractables(false).size(), 3u);
    EXPECT_EQ(spawner->GetFastFoods(false),
              (std::vector<FastFoodBehaviour*>{PlacedAt<HamburgerBehaviour>(0)}));
    EXPECT_EQ(spawner->GetFastFoods(true).size(), 2u);
    EXPECT_EQ(spawner->GetVegetables(false),
              (std::vector<VegetableBehaviour*>{PlacedAt<BroccoliBehaviour>(2)}));
    EXPECT_TRUE(spawner->GetSquishables(true).empty());
}

TEST_F(LevelObjectsTest, AfterTheLevelCompletesObjectsStayAndNothingRespawns) {
    PoolingObjectsCounts kind = Kind(Template<ProbeItem>("Probe"), 2);
    kind.Respawnable = true;
    kind.RespawnLimit = 0.5f;
    spawner->Begin(MakeLevel({false, false}, {kind}));
    ProbeItem* item = PlacedAt<ProbeItem>(0);
    int destroyed = 0;
    item->Destroyed.Add([&](BaseInteractableBehaviour*) { ++destroyed; });

    LevelBehaviour::Completed.Raise(false);
    EXPECT_FALSE(spawner->ObjectsCreated());
    item->Take();
    EXPECT_EQ(destroyed, 1) << "Destroyed is raised even when the object is not taken back";
    Step();
    EXPECT_EQ(PlacedAt<ProbeItem>(0), item);
    EXPECT_TRUE(item->gameObject().ActiveInHierarchy());
    EXPECT_FLOAT_EQ(points->PoolingObjects[0].RespawnTime, 0);

    // An object at no point is not taken either.
    spawner->Begin(MakeLevel({false}, {Kind(Template<ProbeItem>("Other"), 0)}));
    // The Ref reads as null once its object is destroyed, so it can still be asked after the frame
    // has passed.
    engine::Ref<ProbeItem> stray = engine::Instantiate(*Template<ProbeItem>("Stray"));
    stray->Take();
    Step();
    EXPECT_NE(stray.Get(), nullptr);
}

}  // namespace
