/*
 * Checks that asking for a smaller resolution lowers the scale the scene renders at while the
 * captured frame keeps the window's size, and that a requested frame rate becomes the app's cap.
 */
#include <gtest/gtest.h>

#include "framework/gm/display_settings.h"
#include "window_fixture.h"

namespace window_testing {
namespace {

class RenderScaleTest : public WindowFixture {
protected:
    void TearDown() override {
        Frames(1);
        WindowFixture::TearDown();
    }
};

TEST_F(RenderScaleTest, TheQualityResolutionScalesTheSceneInsideAWindowThatKeepsItsSize) {
    Frames(1);
    const Capture& full = Shot();
    // Shot() returns a reference, so the size is copied out before the second capture is taken.
    int width = full.width, height = full.height;
    ASSERT_GT(width, 0);

    KestroUtils::DisplaySettings::SetResolution(width / 4, height / 4);
    KestroUtils::DisplaySettings::SetTargetFrameRate(30);
    Frames(1);
    EXPECT_NEAR(app->RenderScaleX(), 0.25f, 0.01f);
    EXPECT_NEAR(app->RenderScaleY(), 0.25f, 0.01f);
    EXPECT_EQ(app->FrameRateCap(), 30);
    const Capture& scaled = Shot();
    EXPECT_EQ(scaled.width, width) << "the window keeps its size";
    EXPECT_EQ(scaled.height, height);

    KestroUtils::DisplaySettings::SetResolution(width, height);
    Frames(1);
    EXPECT_NEAR(app->RenderScaleX(), 1.0f, 0.01f);
}

}  // namespace
}  // namespace window_testing
