/*
 * Drives an animator on a rig built in code through the small controller below, by setting
 * parameters and stepping the runtime, then reads back the state name, the parameters and the bone
 * transforms. The fixture parses the controller afresh for each of its tests and runs one step, so
 * a test begins with Idle already posed. From there the timings in the JSON decide how long a test
 * must step before a fade has started or ended. The tests outside that pattern feed the parser
 * broken definitions and ask for a controller file that does not exist.
 */
#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/animation/skeleton.h"
#include "support/runtime_fixture.h"
#include "tests/engine/animation_support.h"

namespace {

using engine::Animator;
using engine::AnimatorController;
using testing_support::MakeTestRig;

// Idle and Run loop; Jump plays once and goes back to Idle at its end. The leg's rotation tells the states
// apart: 0 in Idle, 90 in Run, -90 in Jump.
const char* kController = R"({
  "clips": [
    { "name": "Idle", "length": 1, "loop": true,
      "tracks": [ { "bone": "LeftUpperLeg", "rotation": [[0, 0, 0, 0]] } ] },
    { "name": "Run", "length": 1, "loop": true,
      "tracks": [ { "bone": "LeftUpperLeg", "rotation": [[0, 90, 0, 0]] },
                  { "bone": "Hips", "position": [[0, 0, 0, 0], [0.5, 0, 1, 0]] } ] },
    { "name": "Jump", "length": 0.5,
      "tracks": [ { "bone": "LeftUpperLeg", "rotation": [[0, -90, 0, 0]] } ] } ],
  "parameters": [ { "name": "Running", "type": "Bool" }, { "name": "Go", "type": "Trigger" },
                  { "name": "RunSpeed", "type": "Float", "default": 1 } ],
  "defaultState": "Idle",
  "states": [ { "name": "Idle", "clip": "Idle" },
              { "name": "Run", "clip": "Run", "speedParameter": "RunSpeed" },
              { "name": "Jump", "clip": "Jump" } ],
  "transitions": [
    { "from": "Any", "to": "Jump", "conditions": [ { "parameter": "Go", "mode": "If" } ], "duration": 0 },
    { "from": "Idle", "to": "Run", "conditions": [ { "parameter": "Running", "mode": "If" } ], "duration": 0.2 },
    { "from": "Jump", "to": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0.1 } ]
})";

class AnimatorTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        rig = MakeTestRig();
        AnimatorController c;
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a typing error in the
        // JSON shows its parse message instead of a string of odd pose failures.
        ASSERT_TRUE(AnimatorController::FromJson(nlohmann::json::parse(kController), c, error)) << error;
        rig.animator->SetController(std::make_shared<AnimatorController>(std::move(c)));
        Step();
    }
    // Gives the leg's pitch with a sign, since Euler angles may come back in 0..360: Jump's -90
    // read as 270 becomes 270 - 360 = -90, while Run's 90 is left as it is. Without this the
    // comparisons with -90 and the range checks of the fade would fail.
    float LegPitch() {
        float x = rig.skeleton->HumanBone(engine::HumanBodyBones::LeftUpperLeg)->LocalEulerAngles().x;
        return x > 180 ? x - 360 : x;
    }
    testing_support::TestRig rig;
};

TEST_F(AnimatorTest, ATriggerIsConsumedByTheTransitionThatUsesIt) {
    rig.animator->SetTrigger("Go");
    // One step is enough here because the transition into Jump has duration 0: there is no fade,
    // so the leg is at the full -90 in the same step as the state changes.
    Step();
    EXPECT_EQ(rig.animator->CurrentStateName(), "Jump");
    // A trigger is read through GetBool by its hash; false means the transition has used it up, so
    // it can't start Jump again from Idle.
    EXPECT_FALSE(rig.animator->GetBool(Animator::StringToHash("Go")));
    EXPECT_NEAR(LegPitch(), -90, 0.5f);
    // Played once: after the clip's end it goes back to Idle and stays there.
    StepSeconds(1.0);
    // The 1.0 s just stepped is longer than the 0.5 s clip and the 0.1 s fade back together, so
    // the pose is pure Idle by now.
    EXPECT_EQ(rig.animator->CurrentStateName(), "Idle");
    EXPECT_NEAR(LegPitch(), 0, 0.5f);
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheClipAndTheCrossFadeBlends) {
    rig.animator->SetTrigger("Go");
    Step();
    // An exit time of 1 means one whole clip length, here 0.5 s. After 0.45 s the clip is still
    // short of that, so no fade may have begun.
    StepSeconds(0.45);
    EXPECT_EQ(rig.animator->CurrentStateName(), "Jump") << "the exit time is the clip's end";
    StepSeconds(0.1);
    // About 0.55 s have passed: beyond the clip's end at 0.5 s but before the fade's end at 0.6 s.
    // The pitch must therefore lie strictly between Jump's -90 and Idle's 0. The assert is fatal
    // because the angles below mean nothing outside a fade.
    ASSERT_TRUE(rig.animator->IsInTransition());
    float mid = LegPitch();
    EXPECT_GT(mid, -90);
    EXPECT_LT(mid, 0);
    StepSeconds(0.1);
    EXPECT_FALSE(rig.animator->IsInTransition());
    EXPECT_EQ(rig.animator->CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, RunSpeedScalesTheRunState) {
    rig.animator->SetBool("Running", true);
    // Half a second outlasts the 0.2 s fade from Idle, so Run is the current state before its
    // clock is measured.
    StepSeconds(0.5);
    ASSERT_EQ(rig.animator->CurrentStateName(), "Run");
    for (float speed : {1.0f, 0.5f}) {
        rig.animator->SetFloat("RunSpeed", speed);
        // Normalized time counts clip lengths, and Run's clip lasts 1 s, so a 0.25 s step adds
        // 0.25 at speed 1 and 0.125 at speed 0.5. The clock starts near 0.5 and ends near 0.875,
        // which keeps the measurement clear of the loop point.
        float before = rig.animator->GetCurrentAnimatorStateInfo().normalizedTime;
        runtime->Step(0.25f);
        EXPECT_NEAR(rig.animator->GetCurrentAnimatorStateInfo().normalizedTime - before, 0.25f * speed,
                    1e-4f);
    }
}

TEST_F(AnimatorTest, OnlyBonesThatClipsMoveAreWritten) {
    auto* foot = rig.skeleton->HumanBone(engine::HumanBodyBones::RightFoot);
    // No clip has a track for the right foot. The position differs from its rest value, so writing
    // the rest pose back to every bone would show up as a change too.
    foot->SetLocalPosition({1, 2, 3});
    rig.animator->SetBool("Running", true);
    // At 0.5 s Run reaches its second hips key, an offset of 1 in y, which puts the hips near 1 +
    // 1 = 2 and well above the rest height checked below.
    StepSeconds(0.5);
    EXPECT_EQ(foot->LocalPosition(), (engine::Vector3{1, 2, 3}));
    // The hips' position track is an offset from their rest position.
    EXPECT_GT(rig.skeleton->HumanBone(engine::HumanBodyBones::Hips)->LocalPosition().y, 1.0f);
}

TEST_F(AnimatorTest, UndrawnFramesRunTheStatesButPoseOnlyTheBonesThatCarrySomeone) {
    runtime->drawn = false;
    auto* hips = rig.skeleton->HumanBone(engine::HumanBodyBones::Hips);
    rig.animator->SetBool("Running", true);
    StepSeconds(0.5);
    EXPECT_EQ(rig.animator->CurrentStateName(), "Run");
    // Run would turn the leg to 90, so a pitch of 0 beside the state name "Run" shows that the
    // state machine advanced without the pose being written.
    EXPECT_NEAR(LegPitch(), 0, 0.01f) << "nothing stands on the leg: it keeps its pose";
    EXPECT_FLOAT_EQ(hips->LocalPosition().y, 1.0f);
    // Someone sits on the hips: they move as they do in a drawn frame, the leg still does not.
    engine::GameObject* rider = engine::GameObject::Create("Rider");
    // The hips already have the spine and both legs as children and were still not posed above, so
    // child bones don't count as someone being carried; this extra object does.
    rider->transform().SetParent(hips, false);
    StepSeconds(0.25);
    EXPECT_GT(hips->LocalPosition().y, 1.0f);
    EXPECT_NEAR(LegPitch(), 0, 0.01f);
    runtime->drawn = true;
    // A single drawn step brings the leg to Run's full 90, with no fade left to play, because the
    // states went on running through the undrawn frames.
    Step();
    EXPECT_NEAR(LegPitch(), 90, 0.5f);
}

TEST_F(AnimatorTest, UnknownParametersAreReportedOnceAndIgnored) {
    rig.animator->SetBool("Nope", true);
    rig.animator->SetBool("Nope", true);
    // The count is taken before the GetBool below, so it covers the two sets alone.
    EXPECT_EQ(log.Count("does not exist"), 1);
    EXPECT_FALSE(rig.animator->GetBool(Animator::StringToHash("Nope")));
}

// Each definition is meant to break one rule, and its reason is matched as a part of the error
// text. The transition to the unknown state B has an exit time, for example, so that it can't be
// refused for lacking a condition instead.
TEST(AnimatorControllerTest, BadDefinitionsAreRefusedWithTheReason) {
    struct Case {
        const char* json;
        const char* reason;
    } cases[] = {
        {R"({"states": [{"name": "A", "clip": "Missing"}]})", "no clip 'Missing'"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "hasExitTime": true}]})",
         "unknown state"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})",
         "neither conditions nor an exit time"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A",
             "conditions": [{"parameter": "X", "mode": "If"}]}]})",
         "no parameter 'X'"},
        {R"({"clips": [{"name": "C", "tracks": [{"bone": "Hips", "rotation": [[1, 0, 0, 0], [0, 0, 0, 0]]}]}],
             "states": [{"name": "A"}]})",
         "time order"},
        {R"({"states": []})", "at least one state"},
    };
    for (auto& c : cases) {
        // A fresh error string for each case keeps the reason of an earlier one from matching by
        // accident.
        AnimatorController out;
        std::string error;
        EXPECT_FALSE(AnimatorController::FromJson(nlohmann::json::parse(c.json), out, error)) << c.json;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(AnimatorTest, AMissingControllerFileIsLoggedAndLeavesTheRigAlone) {
    AnimatorController::ClearCache();  // a failed load is remembered, so it is reported once
    // A failed load gives null both times, not an empty controller, so callers have to check the
    // result.
    EXPECT_EQ(AnimatorController::Load("Animators/DoesNotExist"), nullptr);
    EXPECT_EQ(AnimatorController::Load("Animators/DoesNotExist"), nullptr);
    EXPECT_EQ(log.Count("Animators/DoesNotExist"), 1);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Animators/DoesNotExist"));
}

}  // namespace
