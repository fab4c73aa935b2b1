// A vertex's bones as the body shader reads them: it sums only the first ones, as many as the count says,
// so every bone with a weight must be among them, in its order, and none that would read past its rig.
#include <gtest/gtest.h>

#include "app/window/skinned_renderer.h"
#include "engine/animation/skinned_mesh.h"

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
