// A vertex's bones as the body shader reads them: it sums only the first ones, as many as the count says,
// so every bone with a weight must be among them, in its order, and none that would read past its rig. And
// the sphere the view test holds a posed body in.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "app/window/skinned_renderer.h"
#include "engine/animation/skinned_mesh.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/quaternion.h"

using bumpa::window::SkinnedRenderer;

TEST(SkinnedRendererSkinTest, TheBonesInUseComeFirstInTheirOrder) {
    struct Case {
        const char* what;
        engine::BoneWeights in;
        std::array<float, SkinnedRenderer::kSkinFloats> out;
    };
    const Case cases[] = {
        {"four in use", {{1, 2, 3, 4}, {0.4f, 0.3f, 0.2f, 0.1f}}, {1, 2, 3, 4, 0.4f, 0.3f, 0.2f, 0.1f, 4}},
        {"one", {{7, 0, 0, 0}, {1, 0, 0, 0}}, {7, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"gaps between them", {{5, 9, 6, 8}, {0, 0.75f, 0, 0.25f}}, {9, 8, 0, 0, 0.75f, 0.25f, 0, 0, 2}},
        {"a bone past the palette",
         {{3, 64, 200, 2}, {0.5f, 0.2f, 0.1f, 0.2f}},
         {3, 2, 0, 0, 0.5f, 0.2f, 0, 0, 2}},
        {"none: the vertex stays unposed", {{3, 4, 0, 0}, {0, 0, 0, 0}}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a negative weight is still a weight",
         {{1, 2, 0, 0}, {1.5f, -0.5f, 0, 0}},
         {1, 2, 0, 0, 1.5f, -0.5f, 0, 0, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(SkinnedRenderer::SkinOf(c.in), c.out) << c.what;
}

// The bodies' view test keeps every posed vertex inside the sphere it tests: each vertex drawn where the
// shader puts it (its bones' matrices weighted, divided by the weights' total) lies within PosedReach of
// the unposed middle, for rigs that turn, move, scale, shear and mirror their bones.
TEST(SkinnedRendererSkinTest, EveryPosedVertexLiesWithinThePosedReach) {
    using engine::Matrix4x4;
    using engine::Quaternion;
    using engine::Vector3;
    const Vector3 c{0.1f, 0.9f, -0.05f};
    const float reach = 0.8f;
    auto turn = [](float deg, Vector3 axis) {
        return Matrix4x4::TRS({}, Quaternion::AngleAxis(deg, axis), {1, 1, 1});
    };
    auto move = [](Vector3 p) { return Matrix4x4::TRS(p, Quaternion::Identity(), {1, 1, 1}); };
    auto scale = [](Vector3 s) { return Matrix4x4::TRS({}, Quaternion::Identity(), s); };
    struct Case {
        const char* what;
        std::vector<Matrix4x4> bones;
    };
    const Case cases[] = {
        {"at rest", {Matrix4x4::Identity(), Matrix4x4::Identity()}},
        {"turned about the middle and elsewhere",
         {move(c) * turn(70, {0, 0, 1}) * move(c * -1), turn(-40, {1, 0, 0}), turn(130, {0.3f, 1, 0.2f})}},
        {"moved and turned", {move({0.4f, -0.2f, 1.5f}) * turn(25, {0, 1, 0}), move({-2, 0, 0})}},
        {"scaled up and down", {scale({1.6f, 1.6f, 1.6f}), move({0, 0.5f, 0}) * scale({0.3f, 0.3f, 0.3f})}},
        {"sheared, one bone: stretched along one axis between two turns",
         {turn(35, {0, 0, 1}) * scale({2.5f, 0.4f, 1}) * turn(-50, {0, 0, 1})}},
        {"sheared, with another bone",
         {turn(35, {0, 0, 1}) * scale({2.5f, 0.4f, 1}) * turn(-50, {0, 0, 1}),
          turn(60, {1, 1, 0}) * scale({1, 3, 1})}},
        {"mirrored", {scale({-1, 1, 1}), move({0.2f, 0, 0}) * scale({1, -1.2f, 1})}},
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1, 1), share(0, 1);
    for (const Case& rig : cases) {
        std::vector<float> rows;
        for (const Matrix4x4& m : rig.bones)
            for (int row = 0; row < 3; ++row)
                rows.insert(rows.end(), {m.m[row], m.m[4 + row], m.m[8 + row], m.m[12 + row]});
        const float posed = SkinnedRenderer::PosedReach(rows.data(), int(rig.bones.size()), c, reach);
        float farthest = 0;
        for (int n = 0; n < 4000; ++n) {
            Vector3 d{unit(random), unit(random), unit(random)};
            Vector3 v = c + d.Normalized() * (reach * std::cbrt(share(random)));
            if (n % 4 == 0) v = c + d.Normalized() * reach;  // on the edge of the reach too
            Vector3 sum{};
            float total = 0;
            // Every other vertex hangs on one bone alone, where a bone's own stretch shows undiluted.
            size_t alone = n % 2 ? size_t(n / 2) % rig.bones.size() : rig.bones.size();
            for (size_t b = 0; b < rig.bones.size(); ++b) {
                float w = alone == rig.bones.size() ? share(random) : b == alone ? 1.0f : 0.0f;
                sum = sum + rig.bones[b].MultiplyPoint(v) * w;
                total += w;
            }
            farthest = std::max(farthest, Vector3::Distance(sum * (1 / total), c));
        }
        EXPECT_LE(farthest, posed * 1.0001f) << rig.what;
        // Never looser than the farthest bone's own worst case by much: a stretch bound that doubled the
        // sphere would draw bodies far outside the view.
        EXPECT_LE(posed, 3.0f * std::max(farthest, reach)) << rig.what;
    }
    // Bones that only turn about the middle keep the reach exactly.
    const Matrix4x4 about = move(c) * turn(90, {0, 1, 0}) * move(c * -1);
    std::vector<float> rows;
    for (int row = 0; row < 3; ++row)
        rows.insert(rows.end(), {about.m[row], about.m[4 + row], about.m[8 + row], about.m[12 + row]});
    EXPECT_NEAR(SkinnedRenderer::PosedReach(rows.data(), 1, c, reach), reach, 1e-5f);
}
