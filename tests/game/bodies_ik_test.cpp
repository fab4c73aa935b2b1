/*
 * Runs the IK body components on spawned characters and compares bone and target positions before
 * and after stepped frames. The fixture supplies the spawning, the stepping and the captured log
 * that these cases read. The PolyIk cases share one pattern: a frame is stepped to sample the
 * animated pose, a weight, target or offset is changed, and another frame shows what the pass did.
 * The swap cases need no frames, since the exchange happens inside the call.
 */
#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/animation/skeleton.h"
#include "engine/core/log.h"
#include "game/bodies/ik_swap_behaviour.h"
#include "support/expect_math.h"
#include "tests/game/bodies_fixture.h"

namespace {

using Game::Scripts::Bodies::IkSwapBehaviour;
using Game::Scripts::Bodies::KenBodyBehaviour;
using Game::Scripts::Bodies::PolyIk;
using testing_support::ExpectNear;

class BodyIkTest : public testing_support::BodyTest {};

TEST_F(BodyIkTest, KenKeepsItsLevelWithoutShowingIt) {
    auto* o = Spawn("Characters/Ken");
    auto* body = o->GetComponentInChildren<KenBodyBehaviour>();
    ASSERT_NE(body, nullptr);
    body->Initialize(character);
    std::vector<int> events;
    body->UpgradeLevelChanged.Add([&](int level) { events.push_back(level); });
    // The level stops at 4, so the fifth and sixth calls raise no event; the downgrade then gives
    // 3, the last entry in the list.
    for (int i = 0; i < 6; ++i) body->Upgrade();
    body->Downgrade();
    EXPECT_EQ(body->UpgradeLevel(), 3);
    EXPECT_EQ(events, (std::vector<int>{1, 2, 3, 4, 3}));
    bool squished = false;
    body->SquishButt(2, [&] { squished = true; });
    EXPECT_TRUE(squished) << "the squish of the plain body is over at once";
    // No tween may be left behind: the callback ran inside SquishButt itself, without waiting for
    // a frame.
    EXPECT_EQ(engine::TweenManager::Current().ActiveCount(), 0);
}

TEST_F(BodyIkTest, PolyIkOnARigThatIsNotHumanoidSwitchesItselfOff) {
    auto* o = Spawn("Characters/Ken");
    auto* ik = o->GetComponentInChildren<PolyIk>();
    ASSERT_TRUE(ik->Enabled()) << "the template's rig is humanoid";
    // A copy whose rig lacks its head bone.
    auto* copy = engine::Instantiate(*o);
    // The rename is made on the copy, before its first frame, so the original rig stays humanoid
    // and keeps its own PolyIk working.
    copy->transform().Find("Body/Hips/Spine/Chest/Neck/Head")->gameObject().SetName("Top");
    auto* copyIk = copy->GetComponentInChildren<PolyIk>();
    auto* skeleton = copy->GetComponentInChildren<engine::Skeleton>();
    skeleton->SetRootBone(skeleton->transform().Find("Hips"));
    Step(3);
    EXPECT_FALSE(copyIk->Enabled());
    // Three frames ran but the message came once, because the component disabled itself after the
    // first failure.
    EXPECT_EQ(log.Count("The rig needs to be humanoid for this script to work"), 1);
}

TEST_F(BodyIkTest, SwitchedOffOrMissingLimbsAreLeftToTheAnimation) {
    auto* o = Spawn("Characters/Ken");
    auto* ik = o->GetComponentInChildren<PolyIk>();
    auto* animator = ik->GetComponent<engine::Animator>();
    auto* leftHand = animator->GetBoneTransform(engine::HumanBodyBones::LeftHand);
    auto* rightHand = animator->GetBoneTransform(engine::HumanBodyBones::RightHand);
    auto* leftFoot = animator->GetBoneTransform(engine::HumanBodyBones::LeftFoot);
    Step();
    // These are copies taken before the weights go up, so they hold the pose of the animation and
    // serve as the baseline below.
    engine::Vector3 animatedLeft = leftHand->Position(), animatedRight = rightHand->Position();
    ik->leftHandWeight = ik->rightHandWeight = ik->leftFootWeight = 1;
    ik->leftHandIk = false;      // off: ignored even at full weight
    ik->leftFootTarget.Reset();  // missing: skipped
    Step();
    ExpectNear(leftHand->Position(), animatedLeft, 0.03f);
    // The hand must first leave its animated place by more than 0.1; otherwise a target that
    // already lay on the animation would pass the next check for nothing.
    EXPECT_GT(engine::Vector3::Distance(rightHand->Position(), animatedRight), 0.1f);
    ExpectNear(rightHand->Position(), ik->rightHandTarget->Position(), 0.02f);
    // The target object is still in the scene and is looked up by path, because the component's
    // own reference to it was cleared above.
    EXPECT_GT(engine::Vector3::Distance(leftFoot->Position(),
                                        o->transform().Find("Body/IkTargets/LeftFootTarget")->Position()),
              0.1f);
}

TEST_F(BodyIkTest, ActiveRotationOffsetsTurnTheirBonesInEachPass) {
    auto* o = Spawn("Characters/Ken");
    auto* ik = o->GetComponentInChildren<PolyIk>();
    auto* animator = ik->GetComponent<engine::Animator>();
    auto* spine = animator->GetBoneTransform(engine::HumanBodyBones::Spine);
    ik->rotationOffsets = {{engine::HumanBodyBones::Spine, {0, 30, 0}, true},
                           {engine::HumanBodyBones::Neck, {40, 0, 0}, false}};
    auto* neck = animator->GetBoneTransform(engine::HumanBodyBones::Neck);
    Step();
    // Sampled while the spine offset is active. A local rotation is relative to the parent bone,
    // so turning the spine later does not disturb this value.
    engine::Quaternion neckBefore = neck->LocalRotation();
    // The pass puts the inverse of the animated rotation, then the offset: compare with the animator alone.
    ik->rotationOffsets[0].active = false;
    Step();
    engine::Quaternion animated = spine->LocalRotation();
    ik->rotationOffsets[0].active = true;
    Step();
    // With an animated turn of 10 degrees about y, the inverse gives -10 and the offset adds 30,
    // so the bone would end at 20 degrees.
    engine::Quaternion expected = (animated.Inverse() * engine::Quaternion::Euler({0, 30, 0})).Normalized();
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(engine::Quaternion::Dot(spine->LocalRotation(), expected)), 1.0f, 1e-3f);
    EXPECT_NEAR(std::abs(engine::Quaternion::Dot(neck->LocalRotation(), neckBefore)), 1.0f, 1e-3f)
        << "an inactive offset leaves its bone alone";
}

TEST_F(BodyIkTest, SwapIkPointsExchangesOncePerChangeOfPose) {
    auto* o = Spawn("Characters/Girl");
    auto* swap = o->GetComponent<IkSwapBehaviour>();
    auto* jump = o->transform().Find("Body/IkTargets/LeftHandTarget");
    auto* fall = o->transform().Find("Body/IkTargets/LeftHandFall");
    engine::Vector3 j = jump->Position(), f = fall->Position();
    swap->SwapIkPoints(false);
    // The repeated call must do nothing: a second exchange would put both points back where they
    // began and fail the checks below.
    swap->SwapIkPoints(false);
    ExpectNear(jump->Position(), f);
    ExpectNear(fall->Position(), j);
    swap->SwapIkPoints(true);
    ExpectNear(jump->Position(), j);
}

TEST_F(BodyIkTest, MismatchedPointListsAreReported) {
    auto* o = engine::GameObject::Create("Swapper");
    auto* a = engine::GameObject::Create("A", &o->transform());
    auto* swap = o->AddComponent<IkSwapBehaviour>();
    // One jump point against no fall point makes the lists differ in length.
    nlohmann::json fields = {{"_jumpPoints", {"A"}}, {"_fallPoints", nlohmann::json::array()}};
    struct Refs : engine::ReferenceMap {
        engine::GameObject* a;
        nlohmann::json Encode(const engine::Object*) override { return nullptr; }
        // Whatever reference the archive asks for resolves to the same object, which is enough for
        // the single entry in the lists.
        engine::Object* Resolve(const nlohmann::json&, std::string&) override { return a; }
    } refs;
    refs.a = a;
    engine::Archive in(fields, &refs, "test");
    swap->Configure(in);
    // Reading unequal lists is not an archive error; the mismatch is reported when an exchange is
    // asked for.
    ASSERT_TRUE(in.Errors().empty());
    swap->SwapIkPoints(false);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Invalid IK Points"));
    EXPECT_FALSE(swap->IsJumping());
}

}  // namespace
