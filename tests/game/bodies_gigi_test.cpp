#include <gtest/gtest.h>

#include <algorithm>

#include "engine/animation/animator.h"
#include "support/expect_math.h"
#include "tests/game/bodies_fixture.h"

namespace {

using Game::Scripts::Bodies::GigiBodyBehaviour;
using Game::Scripts::Bodies::PolyIk;
using Game::Scripts::Models::EnemyParts;
using testing_support::ExpectNear;

class GigiBodyTest : public testing_support::BodyTest {
protected:
    void SetUp() override {
        BodyTest::SetUp();
        body = SpawnGigi();
        ASSERT_NE(body, nullptr);
        auto* root = &body->gameObject().transform();
        skin = root->Find("Skin")->GetComponent<engine::SkinnedMeshRenderer>();
        cloth = root->Find("Shorts")->GetComponent<engine::SkinnedMeshRenderer>();
        ik = body->GetComponent<PolyIk>();
        animator = body->GetComponent<engine::Animator>();
        levelEvents = 0;
        body->UpgradeLevelChanged.Add([this](int) { ++levelEvents; });
        StepSeconds(0.6);  // the initial reshape settles
    }
    float Butt() const { return skin->GetBlendShapeWeight(GigiBodyBehaviour::ButtIndex); }
    float ClothButt() const { return cloth->GetBlendShapeWeight(GigiBodyBehaviour::ClothButtIndex); }
    /// Steps `seconds`, recording the extremes of the mesh weight and the squish value.
    struct Extremes {
        float meshMax = -1e9f, meshMin = 1e9f, valueMax = -1e9f, valueMin = 1e9f;
    };
    Extremes Watch(double seconds) {
        Extremes e;
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i) {
            Step();
            e.meshMax = std::max(e.meshMax, Butt()), e.meshMin = std::min(e.meshMin, Butt());
            e.valueMax = std::max(e.valueMax, body->SquishValue());
            e.valueMin = std::min(e.valueMin, body->SquishValue());
        }
        return e;
    }
    GigiBodyBehaviour* body = nullptr;
    engine::SkinnedMeshRenderer *skin = nullptr, *cloth = nullptr;
    PolyIk* ik = nullptr;
    engine::Animator* animator = nullptr;
    int levelEvents = 0;
};

TEST_F(GigiBodyTest, EachLevelShowsItsWeightOnBothMeshesAndTheEndsClampSilently) {
    ASSERT_GE(skin->BlendShapeCount(), 14);
    ASSERT_GE(cloth->BlendShapeCount(), 5);
    for (int level = 0; level <= 4; ++level) {
        if (level > 0) body->Upgrade();
        StepSeconds(0.6);
        EXPECT_EQ(body->UpgradeLevel(), level);
        EXPECT_NEAR(body->SquishValue(), level * 0.25f, 1e-4f);
        EXPECT_NEAR(Butt(), level * 25.0f, 1e-2f);
        EXPECT_NEAR(ClothButt(), level * 25.0f, 1e-2f);
    }
    EXPECT_EQ(levelEvents, 4);
    body->Upgrade();
    EXPECT_EQ(body->UpgradeLevel(), 4);
    EXPECT_EQ(levelEvents, 4) << "no event when the level stays at the top";
    body->ResetUpgrades();
    body->Downgrade();
    EXPECT_EQ(body->UpgradeLevel(), 0);
    EXPECT_EQ(levelEvents, 5);
}

TEST_F(GigiBodyTest, TheElasticReshapeOvershootsOnTheMeshOnly) {
    for (int i = 0; i < 3; ++i) body->Upgrade();
    StepSeconds(0.6);
    body->Upgrade();
    Extremes e = Watch(0.6);
    EXPECT_GT(e.meshMax, 100.5f) << "the bottom swells past level 4 for a moment";
    EXPECT_LE(e.valueMax, 1.0f);
    EXPECT_GE(e.valueMin, 0.0f);
    EXPECT_NEAR(Butt(), 100, 1e-2f);
}

TEST_F(GigiBodyTest, TheSittingPointFollowsTheWeight) {
    engine::Transform* seat = character->SittingPoint();
    ASSERT_NE(seat, nullptr);
    ExpectNear(seat->LocalPosition(), {0, 0, 0});  // the first initialisation puts it at its parent's origin
    for (int i = 0; i < 4; ++i) body->Upgrade();
    StepSeconds(0.6);
    ExpectNear(seat->LocalPosition(), {0, -0.058f, -0.442f});
}

TEST_F(GigiBodyTest, ASquishSwellsFlattensAndSpringsBackToTheOldWeight) {
    struct Case {
        int level, count;
        double completesAfter;
    } cases[] = {{0, 2, 1.2}, {0, 0, 0.7}, {3, 1, 0.7}};
    for (auto c : cases) {
        body->ResetUpgrades();
        for (int i = 0; i < c.level; ++i) body->Upgrade();
        StepSeconds(0.6);
        float old = body->SquishValue();
        bool done = false;
        body->SquishButt(c.count, [&] { done = true; });
        Extremes swell = Watch(0.2);
        EXPECT_NEAR(swell.valueMax, std::max(old, 0.5f), 0.02f) << "level " << c.level;
        Extremes squash = Watch(c.completesAfter - 0.25);
        EXPECT_FALSE(done);
        EXPECT_NEAR(squash.valueMin, 0.0f, 0.05f);
        StepSeconds(0.1);
        EXPECT_TRUE(done) << "count " << c.count;
        StepSeconds(0.6);
        EXPECT_NEAR(body->SquishValue(), old, 1e-3f);
    }
}

TEST_F(GigiBodyTest, ALevelChangeDuringASquishWaitsForTheSquishToEnd) {
    // During the swell (the first 0.2 s) and while flattened; the squish ends 1.2 s after it began.
    for (double at : {0.1, 0.4}) {
        SCOPED_TRACE(at);
        body->ResetUpgrades();
        body->Upgrade();
        body->Upgrade();
        StepSeconds(0.6);
        std::vector<std::string> order;
        body->SquishButt(2, [&] { order.push_back("squished at " + std::to_string(body->UpgradeLevel())); });
        StepSeconds(at);
        body->Upgrade();  // to level 3
        EXPECT_EQ(body->UpgradeLevel(), 3);
        Extremes during = Watch(1.15 - at);
        EXPECT_LT(during.valueMin, 0.05f) << "the squish keeps going";
        StepSeconds(0.1);
        ASSERT_EQ(order, std::vector<std::string>{"squished at 3"});
        StepSeconds(1.2);
        EXPECT_NEAR(body->SquishValue(), 0.75f, 1e-3f);
        EXPECT_NEAR(Butt(), 75, 0.05f);
    }
}

TEST_F(GigiBodyTest, HipsShakeOnceWhileRunningAndStopExactlyWhereTheyWere) {
    auto* root = &body->gameObject().transform();
    engine::Transform* left = root->Find("Hips/LeftHip");
    engine::Transform* right = root->Find("Hips/RightHip");
    engine::Vector3 l0 = left->LocalPosition(), r0 = right->LocalPosition();
    body->Move();
    body->Move();
    EXPECT_TRUE(animator->GetBool(GigiBodyBehaviour::Running));
    auto& tweens = engine::TweenManager::Current();
    int running = tweens.ActiveCount();
    StepSeconds(0.13);
    EXPECT_NE(left->LocalPosition(), l0);
    body->Stop();
    EXPECT_EQ(left->LocalPosition(), l0);
    EXPECT_EQ(right->LocalPosition(), r0);
    EXPECT_FALSE(tweens.IsTweening(left));
    EXPECT_FALSE(tweens.IsTweening(right));
    EXPECT_EQ(tweens.ActiveCount(), running - 2) << "one shake per hip";
    EXPECT_FALSE(animator->GetBool(GigiBodyBehaviour::Running));
}

TEST_F(GigiBodyTest, CommandsSetTheirAnimatorParameters) {
    struct Case {
        void (*call)(GigiBodyBehaviour&);
        int parameter;
    } cases[] = {
        {[](GigiBodyBehaviour& b) { b.StandUp(true); }, GigiBodyBehaviour::StandupSmooth},
        {[](GigiBodyBehaviour& b) { b.StandUp(false); }, GigiBodyBehaviour::Standup},
        {[](GigiBodyBehaviour& b) { b.Jump(); }, GigiBodyBehaviour::StartJump},
        {[](GigiBodyBehaviour& b) { b.Fall(); }, GigiBodyBehaviour::FallDown},
        {[](GigiBodyBehaviour& b) { b.FallBack(); }, GigiBodyBehaviour::FallBackDown},
    };
    for (auto& c : cases) {
        for (int p :
             {GigiBodyBehaviour::StandupSmooth, GigiBodyBehaviour::Standup, GigiBodyBehaviour::StartJump,
              GigiBodyBehaviour::FallDown, GigiBodyBehaviour::FallBackDown})
            animator->ResetTrigger(p);
        c.call(*body);
        for (int p :
             {GigiBodyBehaviour::StandupSmooth, GigiBodyBehaviour::Standup, GigiBodyBehaviour::StartJump,
              GigiBodyBehaviour::FallDown, GigiBodyBehaviour::FallBackDown})
            EXPECT_EQ(animator->GetBool(p), p == c.parameter);
    }
    body->UpdateRunSpeed(0.5f);
    EXPECT_EQ(animator->GetFloat(GigiBodyBehaviour::RunSpeed), 0.5f);
}

TEST_F(GigiBodyTest, LimbsReachForTheirTargetsAroundAJump) {
    body->Jump();
    StepSeconds(0.25);
    EXPECT_GT(ik->leftHandWeight, 0.2f);
    EXPECT_LT(ik->leftHandWeight, 0.95f);
    StepSeconds(0.3);
    for (float w :
         {ik->leftHandWeight, ik->rotationWeightLeftHand, ik->rightFootWeight, ik->rotationWeightRightFoot,
          ik->lookAtWeight, ik->lookAtHeadWeight, ik->LookAtEyesWeight})
        EXPECT_EQ(w, 1.0f);
    // With full weight the hand is where its target is.
    auto* hand = animator->GetBoneTransform(engine::HumanBodyBones::LeftHand);
    ExpectNear(hand->Position(), ik->LeftHandTarget->Position(), 0.02f);
    body->FallBack();
    StepSeconds(0.25);
    EXPECT_EQ(ik->leftHandWeight, 0.0f);
    EXPECT_EQ(ik->lookAtWeight, 0.0f);
}

TEST_F(GigiBodyTest, DisposeLeavesNoTweenOfTheBodyRunning) {
    body->Move();
    body->Jump();
    body->Upgrade();
    body->SquishButt(2, nullptr);
    StepSeconds(0.3);
    body->Dispose();
    auto& tweens = engine::TweenManager::Current();
    EXPECT_FALSE(tweens.IsTweening(body));
    auto* root = &body->gameObject().transform();
    EXPECT_FALSE(tweens.IsTweening(root->Find("Hips/LeftHip")));
    float value = body->SquishValue();
    StepSeconds(1.5);
    EXPECT_EQ(body->SquishValue(), value);
}

TEST_F(GigiBodyTest, AppearanceTintsOnlyThisBodyAndShowsOneHair) {
    auto* other = SpawnGigi("Characters/Enemy");
    ASSERT_NE(other, nullptr);
    auto* otherTop = other->gameObject().transform().Find("Top")->GetComponent<engine::SkinnedMeshRenderer>();
    engine::Color before = otherTop->GetColor();
    body->SetBodyPartAppearance(EnemyParts::Top, 99, {0, 1, 1, 1});
    body->SetBodyPartAppearance(EnemyParts::Bottom, 99, {1, 0, 0, 1});
    auto* root = &body->gameObject().transform();
    EXPECT_EQ(root->Find("Top")->GetComponent<engine::SkinnedMeshRenderer>()->GetColor(),
              (engine::Color{0, 1, 1, 1}));
    EXPECT_EQ(cloth->GetColor(), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(otherTop->GetColor(), before);
    ASSERT_GE(body->GetHairSet(), 3);
    for (int pick = 0; pick < body->GetHairSet(); ++pick) {
        body->SetBodyPartAppearance(EnemyParts::Hair, pick, {});
        for (int i = 0; i < body->GetHairSet(); ++i)
            EXPECT_EQ(root->Find("Hair" + std::to_string(i))->gameObject().ActiveSelf(), i == pick);
    }
}

TEST_F(GigiBodyTest, AWinSmilesTheMouthUpAndTheEyesShutAndTheNextStartIsAtRest) {
    auto* face = body->gameObject().transform().Find("Face")->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->BlendShapeCount(), 1);
    const engine::SkinnedMesh& mesh = *face->GetSharedMesh();
    const std::vector<engine::Vector3>& smile =
        mesh.blendShapes[GigiBodyBehaviour::FaceSmileIndex].deltaVertices;
    // The mouth is the lowest part of the face: its corners rise, its middle less so.
    float lowest = 1e9f, highest = -1e9f;
    for (const engine::Vector3& v : mesh.mesh.vertices)
        lowest = std::min(lowest, v.y), highest = std::max(highest, v.y);
    float cornerRise = -1e9f, eyeSpan = 0, eyeSpanSmiling = 0;
    for (size_t i = 0; i < smile.size(); ++i) {
        engine::Vector3 v = mesh.mesh.vertices[i];
        if (v.y < lowest + 0.05f && std::fabs(v.x) > 0.04f) cornerRise = std::max(cornerRise, smile[i].y);
        if (v.y > highest - 0.03f) eyeSpan += v.y, eyeSpanSmiling += v.y + smile[i].y;
    }
    EXPECT_GT(cornerRise, 0.01f) << "the corners of the mouth go up";
    EXPECT_LT(eyeSpanSmiling, eyeSpan) << "the tops of the eyes come down";

    EXPECT_EQ(face->GetBlendShapeWeight(GigiBodyBehaviour::FaceSmileIndex), 0);
    body->Cheer(true);
    StepSeconds(0.4);
    EXPECT_EQ(face->GetBlendShapeWeight(GigiBodyBehaviour::FaceSmileIndex), 100);
    body->Initialize(nullptr);
    EXPECT_EQ(face->GetBlendShapeWeight(GigiBodyBehaviour::FaceSmileIndex), 0);
}

}  // namespace
