/*
 * Tests limb solving and mesh skinning on the rig built in code, with no animation controller
 * playing. The limb tests hand the left leg's three transforms to the two-bone solver and compare
 * world positions with goals measured from the hip. The skinning tests register a builder for one
 * triangle, hang a renderer under the rig and bake the mesh to see where its vertices end up.
 * Expected numbers come from the rig's sizes: hips at 1 m and two leg bones of 0.4 m.
 */
#include <gtest/gtest.h>

#include "engine/animation/limb_ik.h"
#include "engine/animation/skinned_mesh_renderer.h"
#include "engine/scene/game_object.h"
#include "support/expect_math.h"
#include "support/runtime_fixture.h"
#include "tests/engine/animation_support.h"

namespace {

using engine::HumanBodyBones;
using engine::Vector3;
using testing_support::ExpectNear;

// Keeps the three joints of the left leg, from the hip down to the foot. The knee sits 0.01 m
// forward of the hip, so the upper bone is really about 0.4001 m long, which the 1 mm tolerance on
// lengths absorbs.
class LimbIkTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        rig = testing_support::MakeTestRig();
        upper = rig.skeleton->HumanBone(HumanBodyBones::LeftUpperLeg);
        lower = rig.skeleton->HumanBone(HumanBodyBones::LeftLowerLeg);
        foot = rig.skeleton->HumanBone(HumanBodyBones::LeftFoot);
    }
    testing_support::TestRig rig;
    engine::Transform *upper = nullptr, *lower = nullptr, *foot = nullptr;
};

TEST_F(LimbIkTest, AReachableGoalIsReachedAndTheBonesKeepTheirLengths) {
    Vector3 hip = upper->Position();
    // The hint lies in front of the hip, which gives the knee a definite side to bend to.
    Vector3 hint = hip + Vector3{0, -0.3f, 1};
    // The goals are about 0.54, 0.52 and 0.45 m from the hip, all within the 0.8 m that the two
    // bones span.
    for (Vector3 goal :
         {hip + Vector3{0, -0.5f, 0.2f}, hip + Vector3{0.3f, -0.3f, 0.3f}, hip + Vector3{0, -0.2f, -0.4f}}) {
        // The solver turns the bones in place, so without this reset each goal would start from
        // the pose the previous one left behind.
        rig.skeleton->ResetToRestPose();
        engine::SolveTwoBoneIk(*upper, *lower, *foot, goal, 1, &hint, 1);
        ExpectNear(foot->Position(), goal, 2e-3f);
        EXPECT_NEAR(Vector3::Distance(upper->Position(), lower->Position()), 0.4f, 1e-3f);
        EXPECT_NEAR(Vector3::Distance(lower->Position(), foot->Position()), 0.4f, 1e-3f);
    }
}

// The goal is about 1.41 m away and the leg spans 0.8 m. The foot should end 0.8 m from the hip on
// the line to the goal, with the limb straight and not torn off its joints.
TEST_F(LimbIkTest, AnUnreachableGoalStretchesTheLimbTowardsIt) {
    Vector3 hip = upper->Position();
    Vector3 goal = hip + Vector3{0, -1, 1};
    engine::SolveTwoBoneIk(*upper, *lower, *foot, goal, 1, nullptr, 0);
    Vector3 reached = foot->Position() - hip;
    EXPECT_NEAR(reached.Magnitude(), 0.8f, 2e-3f);
    EXPECT_NEAR(Vector3::Angle(reached, goal - hip), 0, 0.5f);
}

TEST_F(LimbIkTest, WeightZeroLeavesTheLimbAndTheHintPicksTheBend) {
    Vector3 hip = upper->Position();
    Vector3 before = foot->Position();
    engine::SolveTwoBoneIk(*upper, *lower, *foot, hip + Vector3{0, -0.3f, 0.3f}, 0, nullptr, 0);
    ExpectNear(foot->Position(), before);
    // Half weight lands halfway between the animated end and the goal.
    Vector3 goal = hip + Vector3{0, -0.5f, 0};
    // The solve with weight 0 left the leg at rest, so this one starts from the foot at (0, -0.8,
    // 0.01) from the hip. Half way to the goal at (0, -0.5, 0) is (0, -0.65, 0.005).
    engine::SolveTwoBoneIk(*upper, *lower, *foot, goal, 0.5f, nullptr, 0);
    ExpectNear(foot->Position(), Vector3::Lerp(before, goal, 0.5f), 2e-3f);
    for (float side : {1.0f, -1.0f}) {
        rig.skeleton->ResetToRestPose();
        Vector3 hint = hip + Vector3{side, -0.3f, 0};
        engine::SolveTwoBoneIk(*upper, *lower, *foot, goal, 1, &hint, 1);
        // Multiplying by the side lets one check serve both directions. With the goal 0.5 m
        // straight below the hip, the knee stands out by sqrt(0.4² - 0.25²), about 0.31 m, so 0.1
        // leaves ample room.
        EXPECT_GT((lower->Position().x - hip.x) * side, 0.1f) << "the knee bends towards the hint";
    }
}

TEST(FromToRotationTest, TurnsOneDirectionOntoAnother) {
    for (auto [from, to] :
         {std::pair{Vector3::Up(), Vector3::Forward()}, std::pair{Vector3::Right(), Vector3{1, 1, 0}},
          std::pair{Vector3::Up(), Vector3::Down()}}) {
        // The target may have any length, as (1, 1, 0) does, while a rotation keeps the unit
        // length of its input; hence the comparison with the normalized target. Up to Down is the
        // awkward pair: the cross product of opposite directions is zero and gives no axis to turn
        // about.
        ExpectNear(engine::FromToRotation(from, to) * from, to.Normalized());
    }
}

// One triangle skinned to the hips and the left foot, with a blend shape lifting the foot's vertex.
engine::SkinnedMesh TriangleMesh(engine::Skeleton& s) {
    engine::SkinnedMesh m;
    // The vertices are placed for the rest pose: two at hip height, and one at the left foot's
    // height of 1 - 0.4 - 0.4 = 0.2.
    m.mesh.vertices = {{0, 1, 0}, {0.1f, 1, 0}, {-0.1f, 0.2f, 0}};
    m.mesh.normals.assign(3, Vector3::Forward());
    m.mesh.indices = {0, 1, 2};
    // Indices are looked up in the skeleton passed in, since they depend on the rig. They are
    // stored below as uint8_t, so an index has to fit in 0..255.
    int hips = s.HumanBoneIndex(HumanBodyBones::Hips), foot = s.HumanBoneIndex(HumanBodyBones::LeftFoot);
    m.weights.resize(3);
    for (int i = 0; i < 2; ++i) m.weights[i].bone[0] = uint8_t(hips), m.weights[i].weight[0] = 1;
    // Each vertex follows a single bone with full weight, so its expected place is simply that
    // bone's movement with no blending.
    m.weights[2].bone[0] = uint8_t(foot), m.weights[2].weight[0] = 1;
    m.blendShapes.push_back({"Lift", {{0, 0, 0}, {0, 0, 0}, {0, 0.1f, 0}}, {}});
    return m;
}

class SkinnedMeshTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The builder has to be registered before SetMesh asks for the mesh by this name.
        engine::SkinnedMeshLibrary::Register("Test/Triangle", TriangleMesh);
        rig = testing_support::MakeTestRig();
        auto* o = engine::GameObject::Create("Mesh", &rig.root->transform());
        renderer = o->AddComponent<engine::SkinnedMeshRenderer>();
        renderer->SetMesh("Test/Triangle");
    }
    // Bakes anew on each call, so the result reflects the bones and blend weights of that moment.
    // at() throws if the baked mesh has too few vertices, where [] would read past the end.
    Vector3 FootVertex() {
        engine::Mesh baked;
        renderer->BakeMesh(baked);
        return baked.vertices.at(2);
    }
    testing_support::TestRig rig;
    engine::SkinnedMeshRenderer* renderer = nullptr;
};

TEST_F(SkinnedMeshTest, VerticesFollowTheirBonesAndBlendShapesAreShownUnclamped) {
    ExpectNear(FootVertex(), {-0.1f, 0.2f, 0});
    for (float weight : {50.0f, 100.0f, 130.0f, -20.0f}) {
        renderer->SetBlendShapeWeight(0, weight);
        EXPECT_EQ(renderer->GetBlendShapeWeight(0), weight);
        // Weights are percentages of the shape's 0.1 m lift and may leave 0..100: 130 puts the
        // vertex at 0.2 + 0.13 = 0.33, and -20 puts it at 0.18.
        ExpectNear(FootVertex(), {-0.1f, 0.2f + 0.1f * weight / 100, 0});
    }
    renderer->SetBlendShapeWeight(0, 0);
    // The vertex is bound to the foot, yet moving the hips from 1 to 1.5 carries the whole leg
    // along, so it rises by the same 0.5 to 0.7. The shape's weight was set back to 0 first, to
    // leave the bones as the sole cause.
    rig.skeleton->HumanBone(HumanBodyBones::Hips)->SetLocalPosition({0, 1.5f, 0});
    ExpectNear(FootVertex(), {-0.1f, 0.7f, 0});
}

TEST_F(SkinnedMeshTest, OutOfRangeShapesAreRefusedWithAnError) {
    // The mesh has one shape, so 0 is the sole valid index. Both bad writes are logged, and
    // reading a bad index gives 0.
    renderer->SetBlendShapeWeight(1, 50);
    renderer->SetBlendShapeWeight(-1, 50);
    EXPECT_EQ(log.Count("no blend shape"), 2);
    EXPECT_EQ(renderer->GetBlendShapeWeight(1), 0);
}

TEST_F(SkinnedMeshTest, EveryCopyTintsItsOwnMaterial) {
    renderer->SetColor({1, 0, 0, 1});
    auto* copy = engine::Instantiate(*renderer);
    // Writing through material() must give the copy a colour of its own; if both renderers wrote
    // to one material, the red set on the original would turn blue here.
    copy->material().color = {0, 0, 1, 1};
    EXPECT_EQ(renderer->GetColor(), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(copy->GetColor(), (engine::Color{0, 0, 1, 1}));
    EXPECT_NE(copy->sharedMaterial()->color, copy->GetColor()) << "the shared material stays as it was";
}

TEST_F(SkinnedMeshTest, AMeshWithoutABuilderIsReportedOnce) {
    renderer->SetMesh("Test/Nothing");
    EXPECT_EQ(renderer->GetSharedMesh(), nullptr);
    EXPECT_EQ(renderer->BlendShapeCount(), 0);
    // Counted after both queries above, so asking a renderer without a mesh for its data must not
    // add a second report.
    EXPECT_EQ(log.Count("no mesh builder named 'Test/Nothing'"), 1);
}

}  // namespace
