// The canvas walk and the canvases keep the components they found between frames: every change to who
// has which component, or who sits under whom, must show in the very next walk, and a change elsewhere
// in the scene must leave the walk's answer as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/ui/canvas_elements.h"
#include "ui_support.h"

using namespace engine;

namespace {

// Builds a root canvas with images A and B, and a nested canvas that overrides its order to 7 and
// holds N. At the root's factor of 0.5, A and B are 50 pixels wide and N is 20. This is the state
// that the expected strings in the tests start from.
class UiLookupCacheTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        root = MakeCanvas("Root");
        a = MakeImage("A", root, {0, 0}, {100, 100});
        b = MakeImage("B", root, {200, 0}, {100, 100});
        nested = GameObject::Create("Nested", &root->transform());
        auto* c = nested->AddComponent<Canvas>();
        c->SetOverrideSorting(true);
        c->SetSortingOrder(7);
        n = MakeImage("N", nested, {0, 0}, {40, 40});
    }

    /// Each element as name:order:alpha:pixel width, back to front.
    std::string Walk() {
        // Flattens a walk into one string, so a single comparison covers which elements were
        // found, their order, and the values they take from canvases and groups above them. Each
        // entry ends in a space, and the expected strings must too.
        std::string out;
        // The same vector is handed in on each walk of a test, so leftovers from the previous walk
        // would show up in the string.
        CollectCanvasElements(Scene::Current(), elements);
        for (const CanvasElement& e : elements) {
            char line[96];
            std::snprintf(line, sizeof line, "%s:%d:%.2f:%.0f ", e.graphic->Name().c_str(), e.sortingOrder,
                          e.groupAlpha, e.layout.ScreenBounds().width);
            out += line;
        }
        return out;
    }

    GameObject* root = nullptr;
    GameObject* nested = nullptr;
    Image *a = nullptr, *b = nullptr, *n = nullptr;
    std::vector<CanvasElement> elements;
};

TEST_F(UiLookupCacheTest, TheNextWalkSeesEveryChangeOfComponentsOrHierarchy) {
    ASSERT_EQ(Walk(), "A:0:1.00:50 B:0:1.00:50 N:7:1.00:20 ");
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* expected;
    };
    // Order in the strings is by sorting order first, then by hierarchy with parents before
    // children. So A moved under B comes after it, and A moved under the nested canvas follows N
    // and takes its order of 7. A group on the root also dims N, because alpha passes through the
    // nested canvas.
    const Case cases[] = {
        {"a graphic added to an object already walked", [this] { b->gameObject().AddComponent<Image>(); },
         "A:0:1.00:50 B:0:1.00:50 B:0:1.00:50 N:7:1.00:20 "},
        {"a new image made under one already walked",
         [this] {
             MakeImage("C", &b->gameObject(), {0, 0}, {100, 100});
         },
         "A:0:1.00:50 B:0:1.00:50 C:0:1.00:50 N:7:1.00:20 "},
        {"a graphic destroyed",
         [this] {
             Destroy(a);
             // Destruction takes effect with the step; the walk that follows must no longer hold
             // the image.
             Step();
         },
         "B:0:1.00:50 N:7:1.00:20 "},
        {"a canvas group added above", [this] { root->AddComponent<CanvasGroup>()->SetAlpha(0.5f); },
         "A:0:0.50:50 B:0:0.50:50 N:7:0.50:20 "},
        {"a graphic moved under the nested canvas",
         [this] { a->transform().SetParent(&nested->transform(), false); },
         "B:0:1.00:50 N:7:1.00:20 A:7:1.00:50 "},
        {"the nested canvas taken out to be a root of its own",
         [this] {
             // As a root of its own, the nested canvas stops using the old root's factor and takes
             // 2 from its new scaler: N becomes 40 * 2 = 80 pixels wide.
             nested->transform().SetParent(nullptr, false);
             auto* scaler = nested->AddComponent<CanvasScaler>();
             scaler->SetUiScaleMode(ScaleMode::ConstantPixelSize);
             scaler->SetScaleFactor(2);
         },
         "A:0:1.00:50 B:0:1.00:50 N:7:1.00:80 "},
        {"the nested canvas's own canvas destroyed",
         [this] {
             // Only the component goes and the object stays, so N now belongs to the root canvas:
             // order 0, but still last by its place in the hierarchy.
             Destroy(nested->GetComponent<Canvas>());
             Step();
         },
         "A:0:1.00:50 B:0:1.00:50 N:0:1.00:20 "},
        {"the root's scaler destroyed",
         [this] {
             // Without a scaler the factor is 1, so widths equal canvas units, for the nested
             // canvas as well.
             Destroy(root->GetComponent<CanvasScaler>());
             Step();
         },
         "A:0:1.00:100 B:0:1.00:100 N:7:1.00:40 "},
        {"an object made outside every canvas",
         [] { GameObject::Create("Elsewhere")->AddComponent<Image>(); },
         "A:0:1.00:50 B:0:1.00:50 N:7:1.00:20 "},
        {"a graphic added after a walk that found the interface as it was",
         [this] {
             GameObject::Create("Elsewhere")->AddComponent<Image>();
             // This walk takes in the unrelated change first. The image added next must still be
             // noticed, even though the walk just before it found nothing new in the interface.
             Walk();
             b->gameObject().AddComponent<Image>();
         },
         "A:0:1.00:50 B:0:1.00:50 B:0:1.00:50 N:7:1.00:20 "},
        {"a graphic swapped for a component of another class in the same step",
         [this] {
             // The object is fetched first, because b must not be used once the step has destroyed
             // it. One component leaves and another arrives, so the object's component count ends
             // where it began, and a count alone would not reveal the change.
             GameObject& o = b->gameObject();
             Destroy(b);
             Step();
             o.AddComponent<CanvasGroup>();
         },
         "A:0:1.00:50 N:7:1.00:20 "},
        {"two siblings swapped", [this] { b->transform().SetSiblingIndex(0); },
         "B:0:1.00:50 A:0:1.00:50 N:7:1.00:20 "},
        {"an object moved under its sibling", [this] { a->transform().SetParent(&b->transform(), false); },
         "B:0:1.00:50 A:0:1.00:50 N:7:1.00:20 "},
        {"an object deactivated and a canvas disabled",
         [this] {
             a->gameObject().SetActive(false);
             nested->GetComponent<Canvas>()->SetEnabled(false);
         },
         "B:0:1.00:50 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once and will run TearDown once more at the end, so
        // each round tears down before it sets up. Every case thus starts from a fresh scene.
        TearDown();
        SetUp();
        // Besides checking the start state, this walk fills whatever is kept between frames.
        // Without it the walk after the change would have nothing stale to get wrong.
        ASSERT_EQ(Walk(), "A:0:1.00:50 B:0:1.00:50 N:7:1.00:20 ");
        c.change();
        EXPECT_EQ(Walk(), c.expected);
    }
}

TEST_F(UiLookupCacheTest, CanvasesAndElementsFindTheirRootScalerAndCanvasAgainAfterAReparent) {
    Canvas* inner = nested->GetComponent<Canvas>();
    EXPECT_FALSE(inner->IsRootCanvas());
    // A nested canvas has no factor of its own and uses its root's, so N is 40 * 0.5 = 20 pixels
    // wide.
    EXPECT_FLOAT_EQ(inner->ScaleFactor(), 0.5f);
    EXPECT_FLOAT_EQ(n->rectTransform().ScreenRect().width, 20);
    EXPECT_EQ(n->canvas(), inner);
    GameObject* other = GameObject::Create("Other");
    other->AddComponent<Canvas>();
    other->AddComponent<CanvasScaler>()->SetScaleFactor(3);
    other->GetComponent<CanvasScaler>()->SetUiScaleMode(ScaleMode::ConstantPixelSize);
    // The values were read just before this move, so they must be looked up again: the factor is
    // now 3 and N is 120 pixels wide. N's nearest canvas is still the inner one; only the root
    // above it has changed.
    nested->transform().SetParent(&other->transform(), false);
    EXPECT_EQ(&inner->RootCanvas(), other->GetComponent<Canvas>());
    EXPECT_FLOAT_EQ(inner->ScaleFactor(), 3.0f);
    EXPECT_FLOAT_EQ(n->rectTransform().ScreenRect().width, 120);
    EXPECT_EQ(n->canvas(), inner);
    EXPECT_EQ(a->canvas(), root->GetComponent<Canvas>());
    a->transform().SetParent(&other->transform(), false);
    EXPECT_EQ(a->canvas(), other->GetComponent<Canvas>());
    // Now a root without a scaler, so one unit is one pixel.
    nested->transform().SetParent(nullptr, false);
    EXPECT_TRUE(inner->IsRootCanvas());
    EXPECT_FLOAT_EQ(inner->ScaleFactor(), 1.0f);
    EXPECT_FLOAT_EQ(n->rectTransform().ScreenRect().width, 40);
    // An element taken out of every canvas lays out against the screen itself.
    n->transform().SetParent(nullptr, false);
    EXPECT_EQ(n->canvas(), nullptr);
    EXPECT_FLOAT_EQ(n->rectTransform().ScreenRect().width, 40);
    // Stretched anchors with no extra size show what the parent rectangle is: the full screen
    // width of 540 pixels.
    n->rectTransform().SetAnchors({0, 0}, {1, 1});
    n->rectTransform().SetSizeDelta({0, 0});
    EXPECT_FLOAT_EQ(n->rectTransform().ScreenRect().width, 540);
}

}  // namespace
