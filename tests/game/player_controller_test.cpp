/*
 * Drives a player through a simulated on-screen stick and checks running, barriers, platform
 * edges, target locking, jumps and the end of a match. The fixture builds the stick, the input
 * controller and a player with a trigger sphere and an indicator ring, then raises MatchStarted.
 * Push holds the stick and makes her run; Lift lets go, which makes her jump onto the locked enemy
 * or, without one, straight ahead. Enemies are noticed when they enter the trigger sphere, so the
 * tests step a few frames after placing one. Refused jumps can be told apart by the input staying
 * enabled and the ring showing again.
 */
#include "game/characters/player_controller.h"

#include <gtest/gtest.h>

#include "character_fixture.h"
#include "engine/physics/physics.h"
#include "engine/ui/canvas.h"
#include "engine/visuals/mesh_renderer.h"
#include "framework/ui/kes_floating_joystick.h"
#include "game/input/input_controller.h"
#include "game/level_objects/collision_detector.h"
#include "game/ui/indicator_behaviour.h"
#include "support/expect_math.h"

using namespace Game::Scripts::Characters;
using character_testing::CharacterTest;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using Game::Scripts::Controllers::InputController;
using Game::Scripts::Controllers::MatchController;
using Game::Scripts::LevelObjects::CollisionDetector;
using Game::Scripts::UI::IndicatorBehaviour;

namespace {

class PlayerControllerTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        // The stick on a canvas without scaling: its ring is 200 pixels across.
        auto* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        auto* area = GameObject::Create("Stick", &canvas->transform());
        auto* rt = area->AddComponent<engine::RectTransform>();
        // Anchors at opposite corners with no extra size make the touch area fill the canvas, so
        // the press position used by Push falls inside it when the canvas is large enough.
        rt->SetAnchors({0, 0}, {1, 1});
        rt->SetSizeDelta({0, 0});
        auto* ring = GameObject::Create("Ring", &area->transform())->AddComponent<engine::RectTransform>();
        ring->SetSizeDelta({200, 200});
        stick = area->AddComponent<KestroUI::KesFloatingJoystick>();
        stick->Wire(ring, nullptr);
        // The stick's own dead zone is switched off so that small deflections get through; the
        // threshold measured in the first test is then the one applied further on.
        stick->SetDeadZone(0);
        input = GameObject::Create("Input")->AddComponent<InputController>();
        input->Wire(stick, nullptr, nullptr);

        player = MakePlayer({0, 0, 0});
        // Raised after the player exists, since an event raised earlier would have had no player
        // listening to it.
        MatchController::MatchStarted.Raise();
        Step();
    }
    PlayerController* MakePlayer(Vector3 at) {
        GameObject* detectorObject = GameObject::Create("Detector");
        detectorObject->SetLayer(engine::LayerMask::NameToLayer("Detector"));
        auto* sphere = detectorObject->AddComponent<engine::SphereCollider>();
        // The sphere is a little wider than the lock distance of 6. An enemy between the two is
        // detected but may not be locked, which the ring test relies on.
        sphere->SetRadius(6.5f);
        sphere->SetIsTrigger(true);
        auto* detector = detectorObject->AddComponent<CollisionDetector>();
        GameObject* indicatorObject = GameObject::Create("Indicator");
        GameObject* content = GameObject::Create("Content", &indicatorObject->transform());
        auto* ringRenderer =
            GameObject::Create("Ring", &content->transform())->AddComponent<engine::MeshRenderer>();
        IndicatorBehaviour* indicator = nullptr;
        {
            // The batch holds back the indicator's start-up until its renderer and content are
            // set. The inner scope ends the batch before the player that refers to the indicator
            // is made.
            engine::Scene::AwakeBatch batch(scene());
            indicator = indicatorObject->AddComponent<IndicatorBehaviour>();
            // "@0" and "@1" are positions in the object list that follows: the ring's renderer,
            // then the content object.
            testing_support::ConfigureFields(*indicator, {{"_renderer", "@0"}, {"_content", "@1"}},
                                             {ringRenderer, content});
        }
        // The detector and the indicator are handed over as extra references, and the numbering of
        // these starts at 4: "@4" is the detector, "@5" the indicator.
        auto* p = Make<PlayerController>(
            "Player", at, 2, {0, 0, 1},
            {{"_targetDetector", "@4"}, {"_indicator", "@5"}, {"_barrierLayer", {"Barrier"}}},
            {detector, indicator});
        // Attached without keeping world positions, so both sit at the player's own origin and
        // move with her wherever she is created.
        detectorObject->transform().SetParent(&p->transform(), false);
        indicatorObject->transform().SetParent(&p->transform(), false);
        return p;
    }
    CharacterController* MakeEnemy(Vector3 at, int level = 1) {
        CharacterController* e = Make("Enemy", at, level, {0, 0, -1});
        // A standing enemy is not accepted as a target, so enemies are set running as soon as they
        // are made.
        e->Move();
        return e;
    }
    /// Holds the stick deflected by `d` (each axis -1..1).
    void Push(Vector2 d) {
        engine::PointerEventData data;
        data.pointerId = 0;
        // The press sets the centre of the stick and the drag is measured from it. The ring's
        // radius is 100 pixels, so a push of {0.1, 0} drags from (270, 400) to (280, 400).
        data.position = data.pressPosition = {270, 400};
        stick->OnPointerDown(data);
        data.position = Vector2{270, 400} + d * 100;
        stick->OnDrag(data);
    }
    // Releases the stick first and then raises the static PointerUp event by hand, the signal on
    // which the player jumps.
    void Lift() {
        engine::PointerEventData data;
        data.pointerId = 0;
        stick->OnPointerUp(data);
        InputController::PointerUp.Raise();
    }
    bool IndicatorShown() const { return player->Indicator()->Content()->ActiveSelf(); }

    KestroUI::KesFloatingJoystick* stick = nullptr;
    InputController* input = nullptr;
    PlayerController* player = nullptr;
};

TEST_F(PlayerControllerTest, TheSticksDeadZoneAndFullThrottle) {
    // This deflection is about 0.127 long, more than the 0.1 that makes her run below, and still
    // counts as none: the dead zone is judged per axis, not by length.
    Push({0.09f, 0.09f});
    StepSeconds(0.5);
    testing_support::ExpectNear(player->transform().Position(), {0, 0, 0}, 1e-5f);
    EXPECT_EQ(player->State(), CharState::Waiting) << "a deflection in the dead zone is none";

    Push({0.1f, 0});  // barely out of the dead zone: full speed, turning to +x
    StepSeconds(1.0);
    EXPECT_EQ(player->State(), CharState::Moving);
    testing_support::ExpectNear(player->transform().Forward(), {1, 0, 0}, 0.02f);
    // Measured over the second second, when the turn is finished. The expected distance is 4 * 0.5
    // = 2 units, although the stick is pushed just a tenth of the way.
    Vector3 before = player->transform().Position();
    StepSeconds(1.0);
    float speed = Vector3::Distance(player->transform().Position(), before);
    EXPECT_NEAR(speed, 4 * 0.5f, 0.05f) << "full throttle at level 2's speed";
}

TEST_F(PlayerControllerTest, ABarrierAheadStopsTheRunningButNotTheTurning) {
    GameObject* wall = GameObject::Create("Wall");
    wall->SetLayer(engine::LayerMask::NameToLayer("Barrier"));
    // The wall is 0.2 deep around z = 0.9, so its near face is at 0.8, close enough ahead of the
    // player at z = 0 to block her from the first step.
    wall->transform().SetPosition({0, 0.5f, 0.9f});
    wall->AddComponent<engine::BoxCollider>()->SetSize({4, 2, 0.2f});
    Push({0, 1});
    StepSeconds(0.5);
    EXPECT_TRUE(player->HitBarrier());
    EXPECT_NEAR(player->transform().Position().z, 0, 1e-4) << "no step into the wall";
    Push({1, 0});
    StepSeconds(0.5);
    testing_support::ExpectNear(player->transform().Forward(), {1, 0, 0}, 0.02f);
    EXPECT_GT(player->transform().Position().x, 0.3f) << "free to run along it";
}

// On a platform the player runs up to its edge and stops there; she can still turn and run back.
TEST_F(PlayerControllerTest, ThePlayerStopsAtThePlatformsEdge) {
    // A small platform of its own, away from the fixture's wide ground.
    GameObject* platform = GameObject::Create("Platform");
    platform->SetLayer(engine::LayerMask::NameToLayer("Platform"));
    // The platform's top is at y = 0 and it reaches from z = -5 to 5. The player starts two units
    // from the edge, so at about 2 units a second the three seconds leave time to run off if
    // nothing stopped her.
    platform->transform().SetPosition({100, -0.5f, 0});
    platform->AddComponent<engine::BoxCollider>()->SetSize({10, 1, 10});
    player->transform().SetPosition({100, 0, 3});
    Push({0, 1});
    StepSeconds(3);
    float z = player->transform().Position().z;
    EXPECT_LT(z, 5.0f) << "still on the platform";
    EXPECT_GT(z, 4.4f) << "ran up to the edge";
    Push({0, -1});
    StepSeconds(1);
    EXPECT_LT(player->transform().Position().z, z - 0.5f) << "back inwards";
    player->transform().SetPosition({200, 0, 0});  // over no platform at all, nothing ahead either
    StepSeconds(0.5);
    EXPECT_LT(player->transform().Position().z, -0.5f) << "off any platform she runs freely";
}

TEST_F(PlayerControllerTest, TheRingLocksOnTheFirstRunningEnemyInRangeAndInSight) {
    // Three units away and running, but behind the player, who faces +z. It is still in range when
    // the target becomes null at the end, so it is the facing that rules it out.
    CharacterController* behind = MakeEnemy({0, 0, -3});
    CharacterController* first = MakeEnemy({1, 0, 4});
    Step(3);  // a fixed step reports who entered the detector
    // This enemy is nearer, about 3.2 units against 4.1, but entered later. Keeping the first one
    // shows that order of entry counts and not distance.
    CharacterController* second = MakeEnemy({-1, 0, 3});
    Step(3);
    EXPECT_EQ(player->CurrentTarget(), first) << "both qualify: the one that entered first";
    EXPECT_TRUE(player->Indicator()->IsLocked());
    first->Stop();
    Step();
    EXPECT_EQ(player->CurrentTarget(), second) << "a standing enemy cannot be jumped on";
    // Now about 6.28 units away: still inside the 6.5 sphere but past the lock distance.
    second->transform().SetPosition({-1, 0, 6.2f});
    Step(3);
    EXPECT_EQ(player->CurrentTarget(), nullptr) << "farther than 6";
    EXPECT_FALSE(player->Indicator()->IsLocked());
    (void)behind;
}

TEST_F(PlayerControllerTest, LiftingJumpsOntoTheLockedEnemyThenForwardWithACoolDown) {
    // Free jumps: the second within a second is refused and the ring shows again.
    Lift();
    EXPECT_FALSE(player->InputEnabled());
    EXPECT_FALSE(player->CanJump());
    StepSeconds(0.6 + 0.3);  // the flight, the landing and the stand-up wait of 0.2 s
    EXPECT_TRUE(player->InputEnabled());
    EXPECT_GT(player->transform().Position().z, 1.0f) << "it flew forward";
    // No enemy is near, so this would be another free jump. Input staying enabled is the sign of a
    // refusal, because an accepted jump switches it off at once.
    Lift();
    EXPECT_TRUE(player->InputEnabled()) << "refused during the cool-down";
    EXPECT_TRUE(IndicatorShown());
    EXPECT_EQ(player->State(), CharState::Waiting);

    // The locked target is jumped onto even while the free jump cools down.
    StepSeconds(0.05);
    EXPECT_FALSE(player->CanJump());
    Vector3 at = player->transform().Position();
    // Placed straight ahead of where she landed, and at level 1 lighter than the level 2 player,
    // so that the jump eliminates it.
    CharacterController* enemy = MakeEnemy(at + Vector3{0, 0, 3}, 1);
    Step(3);
    ASSERT_EQ(player->CurrentTarget(), enemy);
    Lift();
    EXPECT_EQ(player->State(), CharState::Jumping);
    StepSeconds(0.1 + 0.6 + 0.2 + character_testing::StandInBody::squishSeconds + 0.25);
    EXPECT_TRUE(enemy->IsEliminated());
    StepSeconds(0.7 + 1.0 + 0.6);
    EXPECT_TRUE(player->InputEnabled()) << "input back 0.5 s after the smooth stand-up";
    EXPECT_TRUE(IndicatorShown());
}

TEST_F(PlayerControllerTest, AFlightOntoABarrierIsRefused) {
    GameObject* wall = GameObject::Create("Wall");
    wall->SetLayer(engine::LayerMask::NameToLayer("Barrier"));
    // The wall fills z from 2 to 3 in front of the player, in the path of a forward jump. Unlike
    // the cool-down case, CanJump stays true here, so a refused flight does not start the timer.
    wall->transform().SetPosition({0, 1, 2.5f});
    wall->AddComponent<engine::BoxCollider>()->SetSize({6, 4, 1});
    Lift();
    EXPECT_TRUE(player->InputEnabled());
    EXPECT_TRUE(player->CanJump()) << "no cool-down for a refused jump";
    EXPECT_TRUE(IndicatorShown());
}

TEST_F(PlayerControllerTest, AfterTheMatchStandingUpKeepsInputOff) {
    CharacterController* enemy = MakeEnemy({0, 0, 3}, 3);
    Step(3);
    Lift();  // onto a heavier enemy: nothing happens to it, the player comes back down
    StepSeconds(1.0);
    // The match ends before her input has come back from the jump. The four seconds afterwards are
    // longer than the recovery needs in the jump test, so input still being off is due to the
    // match end.
    MatchController::MatchEnded.Raise(true);
    StepSeconds(4.0);
    EXPECT_FALSE(player->InputEnabled());
    EXPECT_FALSE(IndicatorShown());
    EXPECT_EQ(enemy->Level(), 3);
}

}  // namespace
