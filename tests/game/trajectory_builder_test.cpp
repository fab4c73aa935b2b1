/*
 * Checks flight paths worked out ahead of time from a start, a direction and a force. A builder
 * samples the flight until it meets a collider on one of its masked layers or runs out of samples,
 * and the resulting Trajectory carries the path and the hit. The chained forms start a new flight
 * where the last one ended. Blocks placed in the scene serve as floors and walls, and the expected
 * numbers follow from the formulas of free flight.
 */
#include "game/characters/trajectory_builder.h"

#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/scene/game_object.h"
#include "support/expect_math.h"
#include "support/runtime_fixture.h"

using namespace engine;
using Game::Scripts::Characters::Trajectory;
using Game::Scripts::Characters::TrajectoryBuilder;
using testing_support::ExpectNear;

namespace {

class TrajectoryBuilderTest : public testing_support::RuntimeTest {
protected:
    // The box is centred on the position given, so a block 1 high at y = -0.5 has its top at y =
    // 0. A layer other than Default has to be named for the mask tests.
    GameObject* Block(Vector3 at, Vector3 size, const char* layer = "Default") {
        GameObject* o = GameObject::Create("block");
        o->transform().SetPosition(at);
        o->AddComponent<BoxCollider>()->SetSize(size);
        o->SetLayer(LayerMask::NameToLayer(layer));
        return o;
    }
};

TEST_F(TrajectoryBuilderTest, AFlightThatReachesNothingHasEveryOneOfItsSamples) {
    TrajectoryBuilder builder;
    Trajectory tr = builder.CreateTrajectory({0, 0, 0}, {0, 1, 1}, 300);
    EXPECT_TRUE(tr.IsValid);
    EXPECT_FALSE(tr.Hit.isValid);
    // The start and 100 samples. With sample 20 at 1 s they lie 0.05 s apart, so the path covers 5
    // s.
    ASSERT_EQ(tr.Path.size(), 101u);
    // v = direction * force / mass * fixed step = (0, 6, 6); sample 20 is at t = 1 s.
    ExpectNear(tr.Path[20], {0, 6 - 0.5f * 9.81f, 6}, 1e-3f);
    EXPECT_FALSE(Trajectory().IsValid);
}

TEST_F(TrajectoryBuilderTest, AHitEndsTheFlightOnTheSurface) {
    Block({0, -0.5f, 0}, {100, 1, 100});
    TrajectoryBuilder builder;
    // The speed is 100 * 0.02 = 2 downwards. After 0.05 s the point is at about 0.2 - 0.1 - 0.012
    // = 0.088, still above the floor; the next sample would be at about -0.049, so the hit falls
    // in the second segment.
    Trajectory tr = builder.CreateTrajectory({0, 0.2f, 0}, {0, -1, 0}, 100);
    ASSERT_TRUE(tr.Hit.isValid);
    ASSERT_EQ(tr.Path.size(), 3u) << "start, first sample, end point";
    // The path ends at the sphere's centre, 0.01 above the floor, while Hit.point below lies on
    // the surface itself.
    ExpectNear(tr.Path[2], {0, 0.01f, 0}, 1e-4f);
    ExpectNear(tr.Hit.point, {0, 0, 0}, 1e-4f);
    ExpectNear(tr.Hit.hitDirection, {0, -1, 0});
    ExpectNear(tr.Hit.reflectionDirection, {0, 1, 0});
    EXPECT_EQ(tr.Hit.layer, 0);

    // This flight starts at floor height and must still rise instead of ending where it begins.
    Trajectory arc = builder.CreateTrajectory({0, 0, 0}, {0, 1, 1}, 300);
    ASSERT_TRUE(arc.Hit.isValid);
    EXPECT_NEAR(arc.GetLastPathPoint().y, 0.01f, 1e-3f) << "the sphere's centre stands off by its radius";
    // Back at the starting height after 2 * 6 / 9.81 = 1.22 s, the flight has gone about 7.34
    // along z. The tolerance of 0.2 is less than the 6 * 0.05 = 0.3 covered between two samples.
    EXPECT_NEAR(arc.GetLastPathPoint().z, 6 * 2 * 6 / 9.81f, 0.2f);
    EXPECT_GT(arc.Lenght(), arc.LastPoint().z);
}

TEST_F(TrajectoryBuilderTest, ConstructorsFillTheDefaultsAndKeepTheRadiusAtLeastTheOffset) {
    // A radius of 0.001 is raised to 0.01, while 0.3 is kept as given.
    EXPECT_FLOAT_EQ(TrajectoryBuilder(1.0f, 0.001f).OffsetRadius(), 0.01f);
    EXPECT_FLOAT_EQ(TrajectoryBuilder(1.0f, 0.3f).OffsetRadius(), 0.3f);
    EXPECT_EQ(TrajectoryBuilder().HitLayerMask(), 1);
    EXPECT_EQ(TrajectoryBuilder(2.0f).HitLayerMask(), 1);
    EXPECT_FLOAT_EQ(TrajectoryBuilder(2.0f).Mass(), 2.0f);
    // Wrapping the value in LayerMask selects the constructor that takes a mask; a single float,
    // as above, is taken as the mass.
    EXPECT_EQ(TrajectoryBuilder(LayerMask(1 << 7)).HitLayerMask(), 1 << 7);
    EXPECT_FLOAT_EQ(TrajectoryBuilder(LayerMask(1 << 7)).Mass(), 1.0f);
    EXPECT_EQ(TrajectoryBuilder(3.0f, 1 << 7).HitLayerMask(), 1 << 7);
}

TEST_F(TrajectoryBuilderTest, OnlyTheMaskedLayersStopAFlight) {
    Block({0, 1, 3}, {10, 10, 1}, "Barrier");
    Block({0, -0.5f, 0}, {100, 1, 100});
    Trajectory byDefault = TrajectoryBuilder().CreateTrajectory({0, 0, 0}, {0, 1, 1}, 300);
    ASSERT_TRUE(byDefault.Hit.isValid);
    EXPECT_EQ(byDefault.Hit.layer, 0) << "the barrier is not on layer 0: the flight passes it";
    Trajectory barrier =
        TrajectoryBuilder(LayerMask::GetMask("Barrier")).CreateTrajectory({0, 0, 0}, {0, 1, 1}, 300);
    ASSERT_TRUE(barrier.Hit.isValid);
    EXPECT_EQ(barrier.Hit.layer, LayerMask::NameToLayer("Barrier"));
    // The barrier is 1 thick and centred at z = 3, so its near face is at 2.5 and the sphere's
    // centre stops 0.01 before it.
    EXPECT_NEAR(barrier.GetLastPathPoint().z, 2.49f, 1e-3f);
    // Mirrors the incoming direction about the face's normal: d - 2 * n * (n . d), with n pointing
    // back towards the start.
    ExpectNear(barrier.Hit.reflectionDirection,
               barrier.Hit.hitDirection -
                   2 * Vector3(0, 0, -1) * Vector3::Dot({0, 0, -1}, barrier.Hit.hitDirection));
}

TEST_F(TrajectoryBuilderTest, SidewaysGravityDoesNotBendTheFlight) {
    // If all of the gravity counted, x would leave 0 and z at 1 s would be 6 + 0.5 * 2 = 7 instead
    // of 6.
    Physics::SetGravity({3, -9.81f, 2});
    Trajectory tr = TrajectoryBuilder().CreateTrajectory({0, 0, 0}, {0, 1, 1}, 300);
    for (Vector3 p : tr.Path) EXPECT_EQ(p.x, 0.0f);
    ExpectNear(tr.Path[20], {0, 6 - 0.5f * 9.81f, 6}, 1e-3f);
}

TEST_F(TrajectoryBuilderTest, ChainsBounceUntilTheyMissSatisfyThePredicateOrReachTen) {
    // A closed box 10 units across: every flight ends on a wall.
    Block({0, -5.5f, 0}, {12, 1, 12});
    Block({0, 5.5f, 0}, {12, 1, 12});
    Block({-5.5f, 0, 0}, {1, 12, 12});
    Block({5.5f, 0, 0}, {1, 12, 12});
    Block({0, 0, -5.5f}, {12, 12, 1});
    Block({0, 0, 5.5f}, {12, 12, 1});
    TrajectoryBuilder builder;
    auto chain = builder.CreateContinuousStaticTrajectory({0, 0, 0}, {1, 0.3f, 0.5f}, 400);
    ASSERT_EQ(chain.size(), 10u);
    for (auto& tr : chain) EXPECT_TRUE(tr.Hit.isValid);
    for (size_t i = 1; i < chain.size(); ++i)
        ExpectNear(chain[i].Path.front(), chain[i - 1].GetLastPathPoint());

    // The counter lives in the lambda, hence mutable. The predicate turns true on the second
    // flight, which still belongs to the chain.
    auto two = builder.CreateContinuousStaticTrajectory(
        {0, 0, 0}, {1, 0.3f, 0.5f}, 400, [n = 0](const Trajectory&) mutable { return ++n == 2; });
    EXPECT_EQ(two.size(), 2u);

    std::vector<float> forces;
    // The callback runs once for each flight, the tenth included, and returns 300, 290 and so on
    // down to 210.
    auto dynamic =
        builder.CreateContinuousDynamicTrajectory({0, 0, 0}, {1, 0.3f, 0.5f}, 400, [&](const auto&) {
            forces.push_back(300.0f - 10.0f * float(forces.size()));
            return forces.back();
        });
    EXPECT_EQ(dynamic.size(), 10u);
    EXPECT_EQ(forces.size(), 10u);

    // The walls are on layer 0, so a mask of layer 7 alone meets none of them. The flight that
    // missed is still in the result.
    auto open =
        TrajectoryBuilder(LayerMask(1 << 7)).CreateContinuousStaticTrajectory({0, 0, 0}, {1, 0, 0}, 400);
    EXPECT_EQ(open.size(), 1u) << "a miss ends the chain";
}

TEST(TrajectoryTest, LengthAndLastPointOfShortPaths) {
    EXPECT_EQ(Trajectory().GetPathLenght(), 0.0f);
    EXPECT_EQ(Trajectory().GetLastPathPoint(), Vector3::Zero());
    Trajectory one({{1, 2, 3}}, {});
    EXPECT_EQ(one.GetPathLenght(), 0.0f);
    EXPECT_EQ(one.GetLastPathPoint(), Vector3(1, 2, 3));
    // The first segment is the hypotenuse of a 3-4-5 triangle and the second adds 1, giving 6.
    EXPECT_FLOAT_EQ(Trajectory({{0, 0, 0}, {3, 4, 0}, {3, 4, 1}}, {}).GetPathLenght(), 6.0f);
}

}  // namespace
