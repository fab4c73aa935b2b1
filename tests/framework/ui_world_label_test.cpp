/*
 * Checks name labels that follow points in the world: how a flag and a name share the space around
 * their point, and how several labels are kept apart and on the screen. The first two tests go
 * through the component, where a position or size is read after a Step has laid the labels out.
 * The last one calls the separating function directly on plain rectangles, without a runtime or a
 * camera.
 */
#include <gtest/gtest.h>

#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/visuals/camera.h"
#include "framework/ui/kes_world_label.h"
#include "framework/ui/world_label_layout.h"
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
    // Taken while the name stands alone, as the reference for the centre of the flag and name pair
    // later on.
    float point = CenterX(text);
    EXPECT_NEAR(point, 270, 1) << "alone, the name is centred on the point";
    EXPECT_FALSE(flag->gameObject().ActiveSelf()) << "no flag set";

    label->SetFlag({"flags/de"});
    // The width is in multiples of the font size: at size 20, 3.0 means 60 units, so the name
    // reaches 30 to each side of its centre. The checks below use the same rule.
    text->SetRenderedWidth(3.0f);  // as the renderer measures "Wilson"
    Step();
    ASSERT_TRUE(flag->gameObject().ActiveSelf());
    EXPECT_EQ(flag->GetSprite().name, "flags/de");
    float size = text->FontSize();
    float left = CenterX(flag) - Width(flag) / 2, right = CenterX(text) + 3.0f * size / 2;
    EXPECT_LT(CenterX(flag) + Width(flag) / 2, CenterX(text) - 3.0f * size / 2) << "a gap between them";
    EXPECT_NEAR((left + right) / 2, point, 0.5f);
    EXPECT_NEAR(Width(flag) / flag->rectTransform().SizeDelta().y, 4.0f / 3.0f, 1e-3);

    // No Step follows, so SetText itself must hide both elements rather than leave it to the next
    // frame.
    label->SetText("");  // nothing to label: neither shows
    EXPECT_FALSE(text->gameObject().ActiveSelf());
    EXPECT_FALSE(flag->gameObject().ActiveSelf());
    label->SetText("Wilson");
    label->SetEnabled(false);
    EXPECT_FALSE(flag->gameObject().ActiveSelf()) << "a disabled label hides its flag too";
}

TEST_F(WorldLabelTest, LabelsNeverCoverEachOtherOrLeaveTheScreenAndHideWhenAsked) {
    // Three at one point, one farther behind it and one far off to the side of the screen.
    struct Spot {
        const char* name;
        engine::Vector3 at;
    } spots[] = {
        {"Marianna", {0, 0, 0}}, {"Jacqueline", {0, 0, 0}}, {"Maximo", {0, 0, 6}}, {"Far", {40, 0, 0}}};
    // The fixture's label comes first, which shifts the spots by one: labels[1] is Marianna,
    // labels[3] is Maximo and labels[4] is Far.
    std::vector<KesWorldLabel*> labels{label};
    for (const Spot& s : spots) {
        auto* o = engine::GameObject::Create(s.name);
        o->transform().SetPosition(s.at);
        labels.push_back(o->AddComponent<KesWorldLabel>());
        labels.back()->SetText(s.name);
        labels.back()->SetBadge("2", engine::Color::White());
    }
    Step();
    engine::Rect screen{0, 0, 540, 960};  // the canvas scales 1:1 here
    for (size_t i = 0; i < labels.size(); ++i) {
        engine::Rect r = labels[i]->PlateRect();
        SCOPED_TRACE(labels[i]->GetText());
        // An empty plate is how a hidden label reports itself, so this proves that even Far, 40
        // units to the side, is shown and moved inside.
        ASSERT_GT(r.width, 0);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, screen.width);
        EXPECT_LE(r.y + r.height, screen.height);
        // Comparing only with earlier labels covers each pair once, 10 pairs for the five labels.
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(KestroUI::Intersect(r, labels[j]->PlateRect()));
    }
    // The camera stands at z = -10, so Maximo at z = 6 is 16 units deep and Marianna 10. Heights
    // are compared because the widths also depend on the names.
    EXPECT_LT(labels[3]->PlateRect().height, labels[1]->PlateRect().height) << "farther is smaller";

    labels[1]->SetHidden(true);
    Step();
    EXPECT_EQ(labels[1]->PlateRect().width, 0);
    EXPECT_FALSE(labels[1]->Element()->gameObject().ActiveSelf());
}

// The number after each rectangle ranks the boxes, with the smallest as the nearest. The pile at
// the top edge has no room above: a box at y = 95 with height 10 ends at 105, so even its nearest
// one has to move.
TEST(SeparateLabels, NearerLabelsKeepTheirSpotsAndTheOthersStackClear) {
    using KestroUI::LabelBox;
    engine::Rect bounds{0, 0, 100, 100};
    struct Case {
        const char* what;
        std::vector<LabelBox> boxes;
    } cases[] = {
        {"a pile on one point", {{{40, 40, 20, 10}, 3}, {{40, 40, 20, 10}, 1}, {{40, 40, 20, 10}, 2}}},
        {"a pile at the top edge", {{{40, 95, 20, 10}, 1}, {{40, 95, 20, 10}, 2}, {{45, 92, 20, 10}, 3}}},
        {"one off the side", {{{-30, 50, 20, 10}, 1}, {{95, -5, 20, 10}, 2}}},
    };
    // By reference, because SeparateLabels moves the boxes in place and the check after the loop
    // reads the first case's result.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LabelBox> before = c.boxes;
        KestroUI::SeparateLabels(c.boxes, bounds, 2);
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            const engine::Rect& r = c.boxes[i].rect;
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= 100 && r.y + r.height <= 100);
            for (size_t j = 0; j < i; ++j) EXPECT_FALSE(KestroUI::Intersect(r, c.boxes[j].rect));
        }
    }
    // Index 1 holds rank 1, so this also requires the boxes to keep their input order instead of
    // coming back sorted by distance.
    EXPECT_EQ(cases[0].boxes[1].rect, (engine::Rect{40, 40, 20, 10})) << "the nearest stays where it stood";
}

}  // namespace
