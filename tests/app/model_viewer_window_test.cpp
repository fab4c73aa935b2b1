// The model viewer in a real window: the girl drawn by the GPU skinning path, her bottom growing with the
// level through the blend shapes.
#include "app/window/model_viewer.h"
#include "app/window_fixture.h"
#include "game/game_components.h"

namespace {

using window_testing::Capture;

// The shorts' blue-violet under any light; the sky is a much paler blue.
bool ShortsColoured(int r, int g, int b) {
    return b > 90 && b - g > 70 && b - r > 40;
}

class ModelViewerWindowTest : public window_testing::WindowFixture {
protected:
    int ShortsPixels(int level) {
        app->ResetRuntime();
        Game::Scripts::RegisterGameComponents();
        bumpa::window::BuildModelViewer(app->runtime(), {"Gigi", "Run", level});
        Frames(35);  // the level's reshape (0.5 s) has settled
        const Capture& c = Shot();
        return CountIn(c, {0, 0, float(c.width), float(c.height)}, ShortsColoured);
    }
};

TEST_F(ModelViewerWindowTest, TheGirlIsDrawnAndHerBottomGrowsWithTheLevel) {
    int flat = ShortsPixels(0);
    int full = ShortsPixels(4);
    EXPECT_GT(flat, 1500) << "the skinned body and its shorts are on screen";
    EXPECT_GT(full, flat * 3 / 2) << "level 4 shows a much bigger bottom";
}

TEST(ModelViewer, KnowsTheTwoBodies) {
    EXPECT_EQ(bumpa::window::ViewerTemplate("Gigi"), "Characters/Girl");
    EXPECT_EQ(bumpa::window::ViewerTemplate("Ken"), "Characters/Ken");
    EXPECT_EQ(bumpa::window::ViewerTemplate("Bob"), "");
}

}  // namespace
