// The interface in a real window, drawn in batches: a screen of many labels costs the same few draw calls
// as a screen of a few, and where labels overlap, what was drawn later still covers what was drawn before.
#include <gtest/gtest.h>

#include <string>

#include "app/window_fixture.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"

using namespace engine;

namespace {

constexpr const char* kBadge = "test/badge";
constexpr const char* kOtherBadge = "test/badge-other";

class InterfaceBatchesWindowTest : public window_testing::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (app) MakeCanvas();
    }
    void MakeCanvas() {
        // A white sprite, tinted per badge: badges draw from its texture, texts from the font atlas.
        SpriteRegistry::Register(kBadge, {4, 4, std::vector<uint8_t>(4 * 4 * 4, 255)});
        SpriteRegistry::Register(kOtherBadge, {6, 3, std::vector<uint8_t>(6 * 3 * 4, 255)});
        canvas = &GameObject::Create("Canvas")->transform();
        canvas->gameObject().AddComponent<Canvas>();
    }

    // A badge from the sprite at `pos` (screen pixels from the bottom-left) with a text over it.
    Text* Label(Vector2 pos, Vector2 size, Color badge, const std::string& s, Color ink,
                const char* sprite = kBadge) {
        auto* o = GameObject::Create("Label", canvas);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
        auto* img = o->AddComponent<Image>();
        img->SetSprite({sprite});
        img->SetColor(badge);
        auto* t = GameObject::Create("Text", &o->transform())->AddComponent<Text>();
        t->rectTransform().SetAnchors({0, 0}, {1, 1});
        t->rectTransform().SetSizeDelta({0, 0});
        t->SetText(s);
        t->SetFontSize(size.y * 0.6f);
        t->SetColor(ink);
        t->SetAlignment(TextAnchor::MiddleCenter);
        return t;
    }
    // `n` labels apart from each other in rows along the bottom of the screen; with `mixed` every other
    // one shows another sprite (as labels show different flags).
    void Row(int n, bool mixed = false) {
        for (int i = 0; i < n; ++i)
            Label({40.0f + float(i % 8) * 64, 30.0f + float(i / 8) * 40}, {56, 32}, {0.9f, 0.2f, 0.2f, 1},
                  "P" + std::to_string(i), Color::White(), mixed && i % 2 ? kOtherBadge : kBadge);
    }

    Transform* canvas = nullptr;
};

bool White(int r, int g, int b) {
    return r > 200 && g > 200 && b > 200;
}

TEST_F(InterfaceBatchesWindowTest, LabelsApartDrawInOneCallPerTextureWhateverTheirNumber) {
    const struct {
        int labels;
        bool mixed;
    } cases[] = {{3, false}, {40, false}, {40, true}};
    for (auto [n, mixed] : cases) {
        SCOPED_TRACE(std::to_string(n) + (mixed ? " labels of two sprites" : " labels"));
        app->ResetRuntime();
        MakeCanvas();
        Row(n, mixed);
        Frames(2);
        const window_testing::Capture& shot = Shot();
        EXPECT_EQ(app->InterfaceDrawCalls(), 2) << "the sprites' badges, then the font's glyphs";
        // Every text stays over its own badge.
        for (Text* t : app->runtime().scene().FindAllActive<Text>())
            EXPECT_GT(CountIn(shot, t->rectTransform().ScreenRect(), White), 5) << t->GetText();
    }
}

TEST_F(InterfaceBatchesWindowTest, ALabelOverAnotherCoversItsTextAndKeepsItsOwnOnTop) {
    Row(16);
    Text* under = Label({270, 600}, {400, 80}, {0.9f, 0.2f, 0.2f, 1}, "MMMMMMMM", Color::White());
    // Over the left half of the one below: its badge must hide that half of the white text.
    Text* over = Label({170, 600}, {200, 80}, {0.2f, 0.3f, 1, 1}, "ii", {1, 1, 0, 1});
    Frames(2);
    const window_testing::Capture& shot = Shot();
    EXPECT_EQ(app->InterfaceDrawCalls(), 4)
        << "the row's and the lower label's badges and texts in two calls, the upper label's in two more";

    Rect covered = over->rectTransform().ScreenRect();
    Rect shown = under->rectTransform().ScreenRect();
    shown.x = covered.x + covered.width + 2, shown.width -= covered.width + 2;
    EXPECT_EQ(CountIn(shot, covered, White), 0) << "the lower text is under the upper badge";
    EXPECT_GT(CountIn(shot, covered, [](int r, int, int b) { return b > 200 && r < 80; }), 1000)
        << "the upper badge";
    EXPECT_GT(CountIn(shot, covered, [](int r, int g, int b) { return r > 200 && g > 200 && b < 80; }), 10)
        << "the upper text over its badge";
    EXPECT_GT(CountIn(shot, shown, White), 100) << "the lower text over its badge where nothing covers it";
}

}  // namespace
