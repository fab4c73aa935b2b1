#include <gtest/gtest.h>

#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/visuals/camera.h"
#include "framework/ui/kes_world_label.h"
#include "support/runtime_fixture.h"

using KestroUI::KesWorldLabel;

namespace {

/// A label at the world origin, seen by a camera straight down the z axis on a 540x960 screen.
class WorldLabelTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        engine::Screen::Set(540, 960, 96);
        engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
        auto* cam = engine::GameObject::Create("Camera");
        cam->SetTag("MainCamera");
        cam->transform().SetPosition({0, 0, -10});
        cam->AddComponent<engine::Camera>();
        label = engine::GameObject::Create("Enemy")->AddComponent<KesWorldLabel>();
        label->SetText("Wilson");
        Step();
    }
    float CenterX(engine::Graphic* g) { return g->rectTransform().AnchoredPosition().x; }
    float Width(engine::Graphic* g) { return g->rectTransform().SizeDelta().x; }

    KesWorldLabel* label = nullptr;
};

TEST_F(WorldLabelTest, AFlagStandsLeftOfTheNameAndThePairIsCentredOnThePoint) {
    engine::Text* text = label->Element();
    engine::Image* flag = label->FlagElement();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(flag, nullptr);
    float point = CenterX(text);
    EXPECT_NEAR(point, 270, 1) << "alone, the name is centred on the point";
    EXPECT_FALSE(flag->gameObject().ActiveSelf()) << "no flag set";

    label->SetFlag({"flags/de"});
    text->SetRenderedWidth(3.0f);  // as the renderer measures "Wilson"
    Step();
    ASSERT_TRUE(flag->gameObject().ActiveSelf());
    EXPECT_EQ(flag->GetSprite().name, "flags/de");
    float size = text->FontSize();
    float left = CenterX(flag) - Width(flag) / 2, right = CenterX(text) + 3.0f * size / 2;
    EXPECT_LT(CenterX(flag) + Width(flag) / 2, CenterX(text) - 3.0f * size / 2) << "a gap between them";
    EXPECT_NEAR((left + right) / 2, point, 0.5f);
    EXPECT_NEAR(Width(flag) / flag->rectTransform().SizeDelta().y, 4.0f / 3.0f, 1e-3);

    label->SetText("");  // nothing to label: neither shows
    EXPECT_FALSE(text->gameObject().ActiveSelf());
    EXPECT_FALSE(flag->gameObject().ActiveSelf());
    label->SetText("Wilson");
    label->SetEnabled(false);
    EXPECT_FALSE(flag->gameObject().ActiveSelf()) << "a disabled label hides its flag too";
}

}  // namespace
