/*
 * Checks how percentages become object counts and how the spawn points are then laid out on a
 * round platform. Initialize has to run before CreateSpawnPoints, because the counts it works out
 * decide how many points of each sort are made.
 */
#include <gtest/gtest.h>

#include "engine/scene/archive.h"
#include "game/level_objects/collectables.h"
#include "level_objects_fixture.h"

using namespace level_objects_testing;
using Game::Scripts::Behaviours::LevelBehaviour;

namespace {

TEST_F(LevelObjectsTest, AuthoringCountsTheSharesAndScattersConnectablePointsFirst) {
    MakeLevel({}, {});
    nlohmann::json fields = {{"_platformRadius", 6.0}, {"_interactableCount", 10}};
    engine::Archive a(fields, nullptr, "test");
    points->Configure(a);
    PoolingObjectsCounts balls = Kind(Template<ProbeItem>("Ball"), 0, true);
    balls.Percent = 35;
    balls.Respawnable = true;
    // The 7 is kept as given; 65% of 10 would have truncated to 6. Together with the 3 balls it
    // makes the 10 points expected below.
    PoolingObjectsCounts food = Kind(Template<HamburgerBehaviour>("Food"), 7);
    food.Percent = 65;
    points->PoolingObjects = {food, balls};
    points->Initialize();
    EXPECT_EQ(points->PoolingObjects[0].Count, 7) << "kinds that do not respawn keep their count";
    EXPECT_EQ(points->PoolingObjects[1].Count, 3) << "35% of 10, truncated";

    ASSERT_TRUE(points->CreateSpawnPoints());
    ASSERT_EQ(points->InteractableSpawnPoints.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        const SpawnPointTypeModel& p = points->InteractableSpawnPoints[i];
        // Connectable points come first although the food kind is listed before the balls.
        EXPECT_EQ(p.IsConnectable, i < 3);
        EXPECT_EQ(p.PointTransform->Name(), i < 3 ? "ConnectableSpawn" : "ItemSpawn");
        engine::Vector3 at = p.PointTransform->Position();
        EXPECT_FLOAT_EQ(at.y, 0.5f);
        // The squared distance from the centre is held against the squared radius, 6 * 6 = 36,
        // with a little room for rounding.
        EXPECT_LE(at.x * at.x + at.z * at.z, 36.0f + 1e-3f);
    }
    points->PoolingObjects = {food};
    EXPECT_FALSE(points->CreateSpawnPoints());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "no connectable item kind"));
}

}  // namespace
