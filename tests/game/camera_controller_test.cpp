/*
 * Checks how the brain picks and blends between virtual cameras, how the controller switches them,
 * and how the camera target and the shot clearance react to a moving scene. The fixture puts a
 * brain beside the main camera and builds three shots ten units apart in x, so the brain's
 * position tells which shot is on screen. Controller changes act by activating and deactivating
 * those shots; the brain notices on the next step and blends for about a second. Times in the
 * tests are chosen to fall on either side of that blend.
 */
#include "game/input/camera_controller.h"

#include <gtest/gtest.h>

#include "engine/scene/game_object.h"
#include "engine/visuals/camera.h"
#include "engine/visuals/mesh_renderer.h"
#include "engine/visuals/virtual_camera.h"
#include "game/flow/shot_clearance.h"
#include "game/input/camera_target.h"
#include "support/expect_math.h"
#include "support/runtime_fixture.h"

using namespace engine;
using Game::Scripts::Controllers::CameraController;
using Game::Scripts::Controllers::CameraTarget;
using Game::Scripts::Controllers::CameraType;
using testing_support::ExpectNear;

namespace {

class CameraTest : public testing_support::RuntimeTest {
protected:
    // The base set-up runs first because the objects below are created in its runtime. Start is
    // the one shot left active, so each test opens on (0, 10, 0).
    void SetUp() override {
        RuntimeTest::SetUp();
        GameObject* main = GameObject::Create("Main Camera");
        main->SetTag("MainCamera");
        main->AddComponent<Camera>();
        brain = main->AddComponent<CameraBrain>();
        start = Shot("Start", {0, 10, 0});
        follow = Shot("Follow", {10, 10, 0}, false);
        finish = Shot("Finish", {20, 10, 0}, false);
    }
    VirtualCamera* Shot(const char* name, Vector3 at, bool active = true) {
        GameObject* o = GameObject::Create(name);
        o->transform().SetPosition(at);
        auto* v = o->AddComponent<VirtualCamera>();
        // The component is added while the object is still active and the object is switched off
        // afterwards, so an inactive shot is complete and ready to be activated.
        o->SetActive(active);
        return v;
    }
    // Registers the three shots with a new controller. Callers may drop the returned pointer,
    // since ChangeCamera is static and reaches the controller without it.
    CameraController* Controller() {
        auto* c = GameObject::Create("Controller")->AddComponent<CameraController>();
        c->VirtualCameras()[CameraType::StartCamera] = start;
        c->VirtualCameras()[CameraType::FollowCamera] = follow;
        c->VirtualCameras()[CameraType::FinishCamera] = finish;
        return c;
    }
    Vector3 Shown() const { return brain->transform().Position(); }

    CameraBrain* brain = nullptr;
    VirtualCamera *start = nullptr, *follow = nullptr, *finish = nullptr;
};

TEST_F(CameraTest, TheBrainShowsTheBestLiveShotAndBlendsToANewOne) {
    Step(1);
    ExpectNear(Shown(), {0, 10, 0});
    EXPECT_FALSE(brain->IsBlending()) << "the first shot is a cut";
    follow->gameObject().SetActive(true);
    // A step of zero seconds lets the brain see the new shot and start the blend without advancing
    // it, so the next wait measures from its beginning.
    Step(1, 0.0f);
    EXPECT_TRUE(brain->IsBlending()) << "the same priority, activated last";
    StepSeconds(0.5, 0.05f);
    EXPECT_NEAR(Shown().x, 5, 0.6f) << "half the blend time, eased: about half way";
    // Together with the half second before, 1.05 s have passed, just over the full blend.
    StepSeconds(0.55, 0.05f);
    EXPECT_FALSE(brain->IsBlending());
    ExpectNear(Shown(), {10, 10, 0});
    // Follow was activated later, but priority is compared before the order of activation, so the
    // older shot returns through a second blend.
    start->priority = 20;
    StepSeconds(1.1, 0.05f);
    ExpectNear(Shown(), {0, 10, 0});  // a higher priority wins
}

TEST_F(CameraTest, TheBrainDrivesTheCameraBesideItEvenWhenThatCameraIsReplaced) {
    start->fieldOfView = 35;
    Step(1);
    EXPECT_FLOAT_EQ(brain->GetComponent<Camera>()->FieldOfView(), 35);
    Destroy(brain->GetComponent<Camera>());
    // This step runs the brain with no camera beside it, which it must survive. The check below
    // then shows that it does not cling to the destroyed one.
    Step(1);
    auto* replacement = brain->gameObject().AddComponent<Camera>();
    start->fieldOfView = 50;
    Step(1);
    EXPECT_FLOAT_EQ(replacement->FieldOfView(), 50);
}

TEST_F(CameraTest, ChangeCameraActivatesOneShotAndTheLastWaitWins) {
    CameraController* controller = Controller();
    GameObject* player = GameObject::Create("player");
    player->transform().SetPosition({3, 0, 3});
    Step(1);
    int first = 0, second = 0;
    CameraController::ChangeCamera(CameraType::FollowCamera, &player->transform(), [&] { ++first; });
    EXPECT_TRUE(follow->gameObject().ActiveSelf());
    EXPECT_FALSE(start->gameObject().ActiveSelf());
    EXPECT_EQ(follow->follow.Get(), &player->transform());
    EXPECT_EQ(follow->lookAt.Get(), &player->transform());
    StepSeconds(0.3);
    // The first wait would have ended about 0.7 s after this call. The checks at 0.9 s and 1.2 s
    // lie beyond that, so a count of zero for it means cancelled, not merely late.
    CameraController::ChangeCamera(CameraType::FinishCamera, [&] { ++second; });
    EXPECT_EQ(controller->ActiveCameraType(), CameraType::FinishCamera);
    StepSeconds(0.9);
    EXPECT_EQ(second, 0) << "the blend to the finish shot is still on";
    StepSeconds(0.3);
    EXPECT_EQ(first, 0) << "the second change cancelled the first wait";
    EXPECT_EQ(second, 1);

    // With no entry for the requested type the controller still switches the other shots off, so
    // the finish shot goes dark too.
    controller->VirtualCameras().Remove(CameraType::StartCamera);
    CameraController::ChangeCamera(CameraType::StartCamera);
    EXPECT_FALSE(start->gameObject().ActiveSelf() || follow->gameObject().ActiveSelf() ||
                 finish->gameObject().ActiveSelf())
        << "a type without a shot leaves none";
    Destroy(&controller->gameObject());
    Step(1);
    CameraController::ChangeCamera(CameraType::FollowCamera);  // nobody listens: nothing happens
    EXPECT_FALSE(follow->gameObject().ActiveSelf());
}

TEST_F(CameraTest, AFollowShotKeepsItsOffsetFromTheTarget) {
    GameObject* player = GameObject::Create("player");
    Controller();
    CameraController::ChangeCamera(CameraType::FollowCamera, &player->transform());
    follow->followOffset = {0, 8, -8};
    // Without damping the shot sits exactly on its offset, so positions can be compared directly;
    // the wait of 1.2 s outlasts the blend.
    follow->followDamping = 0;
    StepSeconds(1.2);
    ExpectNear(Shown(), {0, 8, -8});
    player->transform().SetPosition({2, 0, 1});
    Step(1);
    // The target at (2, 0, 1) plus the offset (0, 8, -8) gives (2, 8, -7).
    ExpectNear(Shown(), {2, 8, -7});
    // The view direction is the target minus the shot, (0, -8, 8), the same before and after the
    // move because the offset is constant.
    ExpectNear(brain->transform().Forward(), Vector3(0, -8, 8).Normalized(), 1e-3f);
}

TEST_F(CameraTest, ACutLandsTheNextShotAtOnceAndALookOffsetAimsBesideTheTarget) {
    GameObject* player = GameObject::Create("player");
    Controller();
    // The start shot has to be on screen first: a change without a predecessor would be a cut
    // anyway and would prove nothing.
    Step(1);
    // The cut is asked for before the change and is kept until the next new shot arrives.
    brain->Cut();
    CameraController::ChangeCamera(CameraType::FinishCamera);
    Step(1);
    EXPECT_FALSE(brain->IsBlending()) << "a level opens on its shot, not on a blend out of the last one";
    ExpectNear(Shown(), {20, 10, 0});
    CameraController::ChangeCamera(CameraType::FollowCamera, &player->transform());
    Step(1);
    EXPECT_TRUE(brain->IsBlending()) << "the cut was spent on one change";
    follow->followOffset = {0, 8, -8};
    follow->lookAtOffset = {0, 0, 8};
    follow->lookAtDamping = 0;
    StepSeconds(1.2);
    // From (0, 8, -8) the shot aims at the point (0, 0, 8) beyond the player, which gives (0, -8,
    // 16) before normalizing.
    ExpectNear(brain->transform().Forward(), Vector3(0, -8, 16).Normalized(), 1e-3f);
}

// One row: the frame rate, a label for failure messages, the number written to the component's
// field, and the position expected after one frame.
struct FollowCase {
    float fps;
    const char* axes;
    int type;
    Vector3 after;
};

TEST_F(CameraTest, TheCameraTargetClosesTheGapByFortyTimesTheFrameTime) {
    // The share of the gap closed in one frame is 40 times the frame time. At 60 fps that is 2/3
    // of the way from 1 to 3, so 2.333. At 20 fps it would be 2 and overshoot to 5, so it has to
    // be held at 1.
    const float twoThirds = 1 + 2 * (40.0f / 60.0f);
    const FollowCase cases[] = {
        {60, "XYZ", 7, {twoThirds, twoThirds, twoThirds}},
        {40, "XYZ", 7, {3, 3, 3}},  // k = 1: a snap
        {20, "XYZ", 7, {3, 3, 3}},
        {60, "XZ", 5, {twoThirds, 1, twoThirds}},  // keeps its own height
        {60, "None", 0, {1, 1, 1}},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.axes);
        GameObject* source = GameObject::Create("source");
        source->transform().SetPosition({1, 1, 1});
        // Configured before it wakes, as a template's fields are.
        GameObject* o = GameObject::Create("target");
        // Switched off before the component is added, so that it wakes with the configured field
        // and not with the default.
        o->SetActive(false);
        auto* target = o->AddComponent<CameraTarget>();
        nlohmann::json fields = {{"_positionFollowType", c.type}};
        Archive in(fields, nullptr, "target");
        target->Configure(in);
        o->SetActive(true);
        target->SetSource(&source->transform());
        ExpectNear(o->transform().Position(), {1, 1, 1});  // on the source before any smoothing
        source->transform().SetPosition({3, 3, 3});
        Step(1, 1.0f / c.fps);
        ExpectNear(o->transform().Position(), c.after, 1e-3f);
        Destroy(o);
        Destroy(source);
        // Lets the destroyed pair go before the next row, with no time passing.
        Step(1, 0.0f);
    }
}

TEST_F(CameraTest, WhatStandsBeforeTheShotsTargetFadesEvenWhenOnlyItsEdgeCovers) {
    GameObject* girl = GameObject::Create("Girl");
    girl->transform().SetPosition({0, 0, 10});
    // The shot's look-at target is what the clearance keeps in view, so it is set before the
    // component starts.
    start->lookAt = &girl->transform();
    auto* clearance = start->gameObject().AddComponent<Game::Scripts::Behaviours::ShotClearance>();
    clearance->Awake();
    // The camera looks from (0, 10, 0) at her chest; a small floret sits just off that line.
    auto part = [](const char* name, Vector3 at) {
        auto* r = GameObject::Create(name)->AddComponent<MeshRenderer>();
        r->transform().SetPosition(at);
        r->transform().SetLocalScale(Vector3::One() * 0.3f);
        return r;
    };
    // At z = 5 both pieces are half way to a point one unit above her feet. They differ in x
    // alone: 0.55 is near enough to cover her, 2.5 is not.
    MeshRenderer* beside = part("Floret beside the line", {0.55f, 5.5f, 5});
    MeshRenderer* away = part("Floret away", {2.5f, 5.5f, 5});
    Step(2);
    EXPECT_LT(beside->GetColor().a, 1) << "its edge covers her";
    EXPECT_EQ(away->GetColor().a, 1);
    // Moved sideways at the same depth, so its distance from the line of sight is what brings the
    // alpha back to exactly 1.
    beside->transform().SetPosition({3, 5.5f, 5});
    Step(1);
    EXPECT_EQ(beside->GetColor().a, 1) << "out of the way, its colour comes back";
}

}  // namespace
