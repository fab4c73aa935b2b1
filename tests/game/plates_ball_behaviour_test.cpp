/*
 * Places plate balls through the level's spawner and checks how they squash, burst, free
 * themselves and link to each other. A ball is reserved by OnJumpStart, seats the jumper in
 * OnJumpComplete, springs back and calls the continuation; then it bursts or becomes free,
 * depending on the jumper's level. Links are checked at chosen distances, first on standing balls
 * and then with a character jumping along a whole chain. A round ends by raising the static
 * Completed event, so that the next one can begin a new level on the same spawner. The last test
 * covers a ball configured with unequal colour lists.
 */
#include <gtest/gtest.h>

#include "engine/resources/resources.h"
#include "engine/scene/archive.h"
#include "engine/visuals/mesh_renderer.h"
#include "game/level_objects/plates_ball_behaviour.h"
#include "level_objects_fixture.h"

using namespace level_objects_testing;
using Game::Scripts::Behaviours::LevelBehaviour;

namespace {

TEST_F(LevelObjectsTest, ABallBurstsUnderAJumperOfItsLevelAndSurvivesALighterOne) {
    auto* ball = engine::Resources::Load<PlatesBallBehaviour>("Items/PlatesBall");
    ASSERT_NE(ball, nullptr) << log.Dump();
    // The placed ball is level 2, so the rounds cover an equal jumper, a heavier one and a lighter
    // one. Levels 2 and 3 burst it, level 1 does not.
    for (int jumperLevel : {2, 3, 1}) {
        SCOPED_TRACE(jumperLevel);
        spawner->Begin(MakeLevel({true}, {Kind(ball, 1, true)}));
        auto* placed = PlacedAt<PlatesBallBehaviour>(0);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->Level(), 2);
        EXPECT_TRUE(placed->CanBeJumpedOn());
        int destroyed = 0;
        engine::ScopedConnection onDestroyed(
            placed->Destroyed, placed->Destroyed.Add([&](BaseInteractableBehaviour*) { ++destroyed; }));

        auto* jumper = GameObject::Create("Jumper")->AddComponent<TestJumper>();
        jumper->level = jumperLevel;
        placed->OnJumpStart();
        EXPECT_FALSE(placed->CanBeJumpedOn()) << "reserved while the jump is under way";
        int continued = 0;
        engine::Transform* seat = placed->gameObject().transform().Find("SittingPoint");
        // The resting height is read before the squash, so the later check compares with the
        // ball's own value rather than a fixed number.
        engine::Vector3 rest = seat->LocalPosition();
        placed->OnJumpComplete(jumper, [&] { ++continued; });
        EXPECT_EQ(jumper->transform().Parent(), seat) << "the jumper is seated on the ball";

        // The two waits bracket the squash: at 0.15 s the ball is flat and the continuation has
        // not run, and by 0.27 s it has sprung back and called it once.
        StepSeconds(0.15);
        EXPECT_NEAR(placed->SquishValue(), 1.0f, 0.05f);
        EXPECT_NEAR(seat->LocalPosition().y, -0.365f, 0.02f) << "fully squashed, the seat sinks";
        EXPECT_EQ(continued, 0);
        StepSeconds(0.12);
        EXPECT_EQ(continued, 1) << "the jumper goes on once the ball has sprung back";
        EXPECT_NEAR(seat->LocalPosition().y, rest.y, 1e-4f);
        // The jumper is taken off the seat before the ball may burst, since it should not still be
        // a child of a ball that goes away.
        jumper->transform().SetParent(nullptr, true);

        bool bursts = jumperLevel >= 2;
        EXPECT_EQ(placed->Reserved(), bursts) << "a surviving ball is free again";
        clock().SetTimeScale(0);  // the burst waits on real time
        StepSeconds(0.25);
        clock().SetTimeScale(1);
        EXPECT_EQ(destroyed, bursts ? 1 : 0);
        EXPECT_EQ(Placed(), bursts ? 0 : 1);
        LevelBehaviour::Completed.Raise(true);
    }
}

TEST_F(LevelObjectsTest, BallsLinkToTheNearestOtherBallCloserThanSixUnits) {
    auto* ball = engine::Resources::Load<PlatesBallBehaviour>("Items/PlatesBall");
    ASSERT_NE(ball, nullptr);
    // Points at x = 0, 10, 20, 30 are moved to 0, 4, 9.5 and 15.5 before the balls are placed.
    BumpaLevelBehaviour* level = MakeLevel({true, true, true, true}, {Kind(ball, 4, true)});
    const float xs[] = {0, 4, 9.5f, 15.5f};
    // The gaps are 4, 5.5 and 6 units. The last one sits exactly on the limit, which shows that
    // the distance must be less than six and not equal to it.
    for (size_t i = 0; i < 4; ++i)
        points->InteractableSpawnPoints[i].PointTransform->SetPosition({xs[i], 0, 0});
    spawner->Begin(level);
    auto* a = PlacedAt<PlatesBallBehaviour>(0);
    auto* b = PlacedAt<PlatesBallBehaviour>(1);
    auto* c = PlacedAt<PlatesBallBehaviour>(2);
    auto* d = PlacedAt<PlatesBallBehaviour>(3);
    EXPECT_EQ(a->ConnectedTarget(), b);
    EXPECT_EQ(b->ConnectedTarget(), a) << "4 units to a, 5.5 to c";
    EXPECT_EQ(c->ConnectedTarget(), b);
    EXPECT_EQ(d->ConnectedTarget(), nullptr) << "exactly 6 units is out of reach";

    // A reserved ball is still linked to; a burst one stays linked until the next placement.
    b->OnJumpStart();
    // Taken by reference, so the settings reach the spawner's live data. With a limit of 0.1 s,
    // the 0.2 s wait below is enough for the freed point to be filled again.
    PoolingObjectsCounts& kind = points->PoolingObjects[0];
    kind.Respawnable = true;
    kind.RespawnLimit = 0.1f;
    // Recycling d leaves its point at x = 15.5 empty. The replacement stands 6 units from c again,
    // so it too ends up without a link.
    spawner->Recycle(d);
    EXPECT_EQ(c->ConnectedTarget(), b);
    StepSeconds(0.2);
    ASSERT_EQ(Placed(), 4) << "the freed point got a new ball";
    EXPECT_EQ(a->ConnectedTarget(), b) << "the reserved ball is still the nearest";
    EXPECT_EQ(PlacedAt<PlatesBallBehaviour>(3)->ConnectedTarget(), nullptr);
}

// Three balls in a row, each linked to the next (5 and 4 units apart): a jumper as heavy as the balls
// bursts each in turn and grows with each; a lighter one bounces along the same chain, once on each
// ball, and leaves them all standing.
TEST_F(LevelObjectsTest, AHeavyJumperBurstsAChainOfBallsInTurnAndALightOneBouncesAlongIt) {
    auto* ball = engine::Resources::Load<PlatesBallBehaviour>("Items/PlatesBall");
    ASSERT_NE(ball, nullptr) << log.Dump();
    // A jumper of level 2 bursting three balls would reach 5 by plain addition, but the top level
    // is 4, so it ends there and levelsSeen holds just 2, 3, 4. The level 1 jumper bursts nothing
    // and stays at 1.
    struct Case {
        int jumperLevel, endLevel, bursts;
    };
    for (Case c : {Case{2, 4, 3}, Case{1, 1, 0}}) {
        SCOPED_TRACE(c.jumperLevel);
        BumpaLevelBehaviour* level = MakeLevel({true, true, true}, {Kind(ball, 3, true)});
        const float xs[] = {0, 5, 9};
        for (size_t i = 0; i < 3; ++i)
            points->InteractableSpawnPoints[i].PointTransform->SetPosition({xs[i], 0, 0});
        spawner->Begin(level);
        PlatesBallBehaviour* balls[] = {PlacedAt<PlatesBallBehaviour>(0), PlacedAt<PlatesBallBehaviour>(1),
                                        PlacedAt<PlatesBallBehaviour>(2)};
        ASSERT_TRUE(balls[0] && balls[1] && balls[2]);
        EXPECT_EQ(balls[0]->ConnectedTarget(), balls[1]);
        EXPECT_EQ(balls[1]->ConnectedTarget(), balls[2]);
        // The last ball is 4 units from the middle one and 9 from the first, so its link points
        // back. The bouncing jumper must still not return along it, although the middle ball is
        // standing.
        EXPECT_EQ(balls[2]->ConnectedTarget(), balls[1]);
        std::vector<BaseInteractableBehaviour*> burst;
        std::vector<engine::ScopedConnection> watch;
        for (auto* b : balls)
            watch.emplace_back(b->Destroyed, b->Destroyed.Add([&](BaseInteractableBehaviour* gone) {
                burst.push_back(gone);
            }));

        TestCharacter* jumper = Character(c.jumperLevel, false);
        // Starts five units before the first ball and faces along the row, so the first jump leads
        // straight into the chain.
        jumper->transform().SetPosition({-5, 0, 0});
        jumper->transform().SetForward({1, 0, 0});
        std::vector<int> levelsSeen;
        std::vector<PlatesBallBehaviour*> seatedOn;
        jumper->JumpTo(balls[0]);
        // Samples the state after each of 480 steps instead of waiting for exact moments, so the
        // order is checked without depending on the length of a single jump.
        for (int frame = 0; frame < 8 * 60; ++frame) {
            Step();
            // Stores a level just when it differs from the last one stored: 2, 2, 3, 3, 4 becomes
            // 2, 3, 4.
            if (levelsSeen.empty() || levelsSeen.back() != jumper->Level())
                levelsSeen.push_back(jumper->Level());
            // Seats are recorded in the same way. Coming back to an earlier ball would add it a
            // second time, so the three-entry list also rules out a second visit.
            for (auto* b : balls)
                if (jumper->transform().Parent() == b->transform().Find("SittingPoint") &&
                    (seatedOn.empty() || seatedOn.back() != b))
                    seatedOn.push_back(b);
        }
        EXPECT_EQ(seatedOn, (std::vector<PlatesBallBehaviour*>{balls[0], balls[1], balls[2]}))
            << "landed on each ball once, in chain order";
        EXPECT_EQ(jumper->Level(), c.endLevel);
        ASSERT_EQ(burst.size(), size_t(c.bursts));
        if (c.bursts == 3) {
            EXPECT_EQ(burst, (std::vector<BaseInteractableBehaviour*>{balls[0], balls[1], balls[2]}))
                << "in chain order";
            EXPECT_EQ(levelsSeen, (std::vector<int>{2, 3, 4})) << "one level a burst, up to the top level";
        } else {
            EXPECT_EQ(Placed(), 3);
            for (auto* b : balls) EXPECT_TRUE(b->CanBeJumpedOn()) << "every ball is free again";
        }
        EXPECT_EQ(jumper->State(), CharState::Waiting) << "down and standing after the chain";
        EXPECT_EQ(jumper->transform().Parent(), nullptr);
        LevelBehaviour::Completed.Raise(true);
        // The jumper and the level are removed, with a step in between, before the next case
        // builds its own set in the same scene.
        engine::Destroy(&jumper->gameObject());
        engine::Destroy(&level->gameObject());
        Step();
    }
}

TEST_F(LevelObjectsTest, MaterialListsOfDifferentLengthsKeepTheTemplatesLook) {
    GameObject* o = GameObject::Create("Ball");
    // The object is inactive while the component is added and configured, so its start-up code
    // first runs on activation, with the mismatched lists already in place.
    o->SetActive(false);
    auto* mesh = GameObject::Create("Mesh", &o->transform())->AddComponent<engine::MeshRenderer>();
    mesh->SetColor(engine::Color::White());
    auto* b = o->AddComponent<PlatesBallBehaviour>();
    // Two primary colours against one secondary: the lists cannot be paired. The ball logs an
    // error, reports a zero colour and leaves the mesh white as it was.
    nlohmann::json fields = {{"_primaryMaterialList", {"#FF0000", "#00FF00"}},
                             {"_secondaryMaterialList", {"#FFFFFF"}}};
    engine::Archive archive(fields, nullptr, "test");
    b->Configure(archive);
    o->SetActive(true);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Invalid material list"));
    EXPECT_EQ(b->Color(), engine::Color(0, 0, 0, 0));
    EXPECT_EQ(mesh->GetColor(), engine::Color::White());
}

}  // namespace
