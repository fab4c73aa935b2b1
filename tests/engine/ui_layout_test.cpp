/*
 * Checks where interface elements end up on screen and how canvas units become pixels. A
 * RectTransform combines its anchors, pivot, position and size with its parent's rectangle, scale
 * and rotation, and the canvas scaler supplies the factor, 0.5 on the fixture's 540 by 960 screen.
 * Expected rectangles are in pixels, with y growing upwards from the bottom left. Later tests
 * change the screen size after layout, write positions through either component, and clone an
 * element.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/archive.h"
#include "ui_support.h"

using namespace engine;

namespace {

class UiLayoutTest : public ui_test::UiTest {};

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}

TEST_F(UiLayoutTest, AnchorsPivotAndSizePlaceTheElementOnScreen) {
    GameObject* canvas = MakeCanvas("Canvas");
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, anchored, size;
        Rect expected;  // screen pixels; the canvas scale factor is 0.5
    };
    // Size is added to the span between the anchors: for the stretched case 1080 - 20 = 1060
    // units, or 530 pixels. Position runs from the anchor to the pivot: for the top-left case the
    // top edge is at 960 - 5 = 955 pixels, and with a height of 25 the bottom is at 930.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {200, 100}, {270, 480, 100, 50}},
        {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {5, 5, 530, 950}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 50}, {5, 930, 50, 25}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {0, 200}, {0, 20, 540, 100}},
        {"right edge, pivot right",
         {1, 0.5f},
         {1, 0.5f},
         {1, 0.5f},
         {0, 0},
         {300, 300},
         {390, 405, 150, 150}},
    };
    for (auto& c : cases) {
        auto* o = GameObject::Create(c.what, &canvas->transform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetAnchoredPosition(c.anchored);
        rt->SetSizeDelta(c.size);
        SCOPED_TRACE(c.what);
        ExpectRect(rt->ScreenRect(), c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
}

TEST_F(UiLayoutTest, ChildrenLayOutInsideTheirParentWithItsScaleAndRotation) {
    GameObject* canvas = MakeCanvas("Canvas");
    Image* panel = MakeImage("Panel", canvas, {0, 0}, {400, 200});
    Image* child = MakeImage("Child", &panel->gameObject(), {0, 0}, {100, 100});
    child->rectTransform().SetAnchors({1, 1}, {1, 1});  // the parent's top-right corner
    // The panel covers 170 to 370 by 430 to 530 pixels. The child is centred on the corner {370,
    // 530} and is 50 wide, so it starts at {345, 505}.
    ExpectRect(child->rectTransform().ScreenRect(), 345, 505, 50, 50);

    panel->transform().SetLocalScale({2, 2, 1});
    // Scaling about the panel's centre moves the corner to {470, 580} and doubles the child to 100
    // pixels.
    ExpectRect(child->rectTransform().ScreenRect(), 420, 530, 100, 100);

    panel->transform().SetLocalScale({1, 1, 1});
    panel->transform().SetLocalEulerAngles({0, 0, 90});  // counter-clockwise: top-right goes to top-left
    // A turned element reports the upright box around it, so width and height change places.
    ExpectRect(panel->rectTransform().ScreenRect(), 220, 380, 100, 200);
    Vector2 c = child->rectTransform().ScreenPosition();
    EXPECT_NEAR(c.x, 270 - 50, 1e-3f);
    EXPECT_NEAR(c.y, 480 + 100, 1e-3f);
}

TEST_F(UiLayoutTest, TheScalerMatchesWidthHeightOrBothInLogSpace) {
    CanvasScaler scaler;  // 1080×1920 reference
    struct Case {
        float w, h, match, factor;
    };
    const Case cases[] = {
        {540, 960, 0, 0.5f},
        {540, 960, 1, 0.5f},
        {1080, 1080, 0, 1.0f},
        {1080, 1080, 1, 0.5625f},
        {1080, 1080, 0.5f, 0.75f},
        {2160, 960, 0.5f, 1.0f},
        {1080, 960, 0.5f, 0.70710678f},
    };
    // The match value blends the logarithms of the two ratios, not the ratios. For 1080 by 1080
    // these are 1 and 0.5625, and halfway gives the square root of their product, 0.75; a plain
    // average would give 0.78125.
    for (auto& c : cases) {
        scaler.SetMatchWidthOrHeight(c.match);
        EXPECT_NEAR(scaler.ScaleFactorFor(c.w, c.h), c.factor, 1e-5f)
            << c.w << "x" << c.h << " match " << c.match;
    }
    scaler.SetUiScaleMode(ScaleMode::ConstantPixelSize);
    scaler.SetScaleFactor(2);
    EXPECT_EQ(scaler.ScaleFactorFor(540, 960), 2.0f);
}

TEST_F(UiLayoutTest, TheCanvasFollowsTheScreenSize) {
    GameObject* canvas = MakeCanvas("Canvas");
    canvas->GetComponent<CanvasScaler>()->SetMatchWidthOrHeight(0);
    Image* full = MakeImage("Full", canvas, {0, 0}, {0, 0});
    full->rectTransform().SetAnchors({0, 0}, {1, 1});
    // Set after the elements exist, so the layout has to pick up the new size. Matching width
    // alone gives a factor of 1, which makes canvas units equal to pixels.
    Screen::Set(1080, 2340, 400);
    ExpectRect(full->rectTransform().ScreenRect(), 0, 0, 1080, 2340);
    EXPECT_NEAR(full->rectTransform().LocalRect().height, 2340, 1e-3f);
}

TEST_F(UiLayoutTest, TheAnchoredPositionIsTheTransformsLocalPositionAndSurvivesCloning) {
    GameObject* canvas = MakeCanvas("Canvas");
    Image* img = MakeImage("Img", canvas, {30, -40}, {10, 10});
    EXPECT_EQ(img->transform().LocalPosition(), Vector3(30, -40, 0));
    // Written through the transform and read through the rectangle, the reverse of the check
    // above: both must show one value.
    img->transform().SetLocalPosition({5, 6, 0});
    EXPECT_EQ(img->rectTransform().AnchoredPosition(), Vector2(5, 6));

    img->rectTransform().SetPivot({0, 0});
    img->SetColor({1, 0, 0, 0.5f});
    GameObject* copy = Instantiate(img->gameObject(), &canvas->transform());
    auto* rt = copy->GetComponent<RectTransform>();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->Pivot(), Vector2(0, 0));
    EXPECT_EQ(rt->AnchoredPosition(), Vector2(5, 6));
    EXPECT_EQ(copy->GetComponent<Image>()->GetColor(), Color(1, 0, 0, 0.5f));
}

}  // namespace
