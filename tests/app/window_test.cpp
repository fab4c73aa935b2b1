// The game in a real window (under Xvfb when there is no display): what is drawn, and input that goes
// through SDL's event queue, the window's event handling and the engine's event system.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/window/demo_scene.h"
#include "app/window_fixture.h"
#include "engine/core/log.h"
#include "engine/platform/input.h"
#include "engine/scene/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

// SDL and the GL driver keep a few allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its C name and drops reports whose stack matches the
    // pattern.
    return "leak:libdbus-1.so\n";
}

using namespace engine;
using bumpa::window::Capture;
using bumpa::window::WindowApp;

namespace {

// Global, so it outlives a test: the fixture empties it before each one.
std::vector<std::string> g_events;

// Each handler adds one word to the shared list, so a test can compare the whole order of calls at
// once.
class DragRecorder : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
public:
    BUMPA_COMPONENT(DragRecorder)
    void OnPointerDown(const PointerEventData&) override { g_events.push_back("down"); }
    void OnPointerUp(const PointerEventData&) override { g_events.push_back("up"); }
    void OnBeginDrag(const PointerEventData& d) override {
        g_events.push_back("begin");
        // Where the button went down, not where the pointer was when the drag was recognised.
        pressPosition = d.pressPosition;
    }
    void OnDrag(const PointerEventData&) override { g_events.push_back("drag"); }
    void OnEndDrag(const PointerEventData& d) override {
        g_events.push_back("end");
        endPosition = d.position;
    }
    Vector2 pressPosition, endPosition;
};

class WindowTest : public window_testing::WindowFixture {
protected:
    void SetUp() override {
        // A skip in the base only returns from the base's own SetUp, so the next line still runs
        // without a window.
        WindowFixture::SetUp();
        g_events.clear();
    }
};

TEST_F(WindowTest, TheDemoSceneRendersAFrameOfManyColoursAtTheWindowSize) {
    bumpa::window::BuildDemoScene(app->runtime());
    Frames(3);
    const Capture& c = Shot();
    EXPECT_EQ(c.width, 540);
    EXPECT_EQ(c.height, 960);
    // A step of 7 doesn't divide the width of 540, so the sampled columns shift from row to row.
    EXPECT_GT(DistinctColours(c, 7), 50u) << "sky, platform, lit characters, shadows and the interface";
    // The top corner is sky.
    EXPECT_EQ(CountIn(c, {0, 940, 20, 20}, [](int r, int g, int b) { return b > 200 && r < 180 && g > 150; }),
              400);
}

TEST_F(WindowTest, ATextDrawsItsGlyphsInsideItsRectangle) {
    auto demo = bumpa::window::BuildDemoScene(app->runtime());
    Frames(2);
    Rect r = demo.levelText->rectTransform().ScreenRect();
    auto white = [](int red, int g, int b) { return red > 200 && g > 200 && b > 200; };
    int drawn = CountIn(Shot(), r, white);
    EXPECT_GT(drawn, 200) << "the white letters of LEVEL 1 on the dark pill";
    // Half a label high, starting a full height down: for a label at y 100 and 40 high it covers
    // 60 to 80, leaving the 20 rows right under the label unchecked.
    Rect below{r.x, r.y - r.height, r.width, r.height * 0.5f};
    EXPECT_EQ(CountIn(Shot(), below, [](int red, int g, int b) { return red > 240 && g > 240 && b > 240; }),
              0)
        << "nothing white spills below the label";

    // Shot runs a frame before it reads, so the new text is on screen. A count of 0 also shows
    // that the white counted above came from the letters alone.
    demo.levelText->SetText("");
    EXPECT_EQ(CountIn(Shot(), r, white), 0);
    demo.levelText->SetText("LEVEL 12345");
    EXPECT_GT(CountIn(Shot(), r, white), drawn) << "more letters, more pixels";

    // A link reports where it was drawn, inside the text's rectangle.
    demo.hintText->SetText("read <link=\"terms\">the terms</link>");
    // Run for its frame, not its pixels: the link boxes are read once the new text has been drawn.
    Shot();
    ASSERT_EQ(demo.hintText->LinkBoxes().size(), 1u);
    Rect link = demo.hintText->LinkBoxes()[0].screenRect;
    Rect box = demo.hintText->rectTransform().ScreenRect();
    EXPECT_GT(link.width, 20);
    EXPECT_GE(link.x, box.x);
    EXPECT_LE(link.x + link.width, box.x + box.width);
    EXPECT_EQ(demo.hintText->FindLinkAt(link.Center()), "terms");
}

TEST_F(WindowTest, AMouseClickOnTheButtonReachesItsListenerAndShowsThePressedLook) {
    auto demo = bumpa::window::BuildDemoScene(app->runtime());
    int clicks = 0;
    demo.button->onClick.Add([&] { ++clicks; });
    Frames(2);
    Rect r = demo.button->GetComponent<Image>()->rectTransform().ScreenRect();
    Vector2 spot{r.x + r.width * 0.12f, r.y + r.height * 0.5f};  // on the button, off its label
    // 4 x 4 pixels, hence the 16 expected when the whole sample has the normal colour.
    Rect sample{spot.x - 2, spot.y - 2, 4, 4};
    // Its green part, DC, is 220 and passes the limit of 200.
    auto bright = [](int, int g, int) { return g > 200; };  // the normal green is #3DDC84
    EXPECT_EQ(CountIn(Shot(), sample, bright), 16);

    PushMouse(SDL_MOUSEBUTTONDOWN, r.Center());
    // No Frames call is needed in between: the frame that Shot runs handles the queued press
    // first.
    EXPECT_EQ(CountIn(Shot(), sample, bright), 0) << "pressed: darker";
    // Let go a little away from the press but still on the button, which must count as a click.
    PushMouse(SDL_MOUSEBUTTONUP, r.Center() + Vector2{10, 5});
    Frames(1);
    EXPECT_EQ(clicks, 1);
    // The label is changed by the demo's own handling of the click, next to the listener added
    // here.
    EXPECT_EQ(demo.buttonLabel->GetText(), "TAPS: 1");

    PushMouse(SDL_MOUSEBUTTONDOWN, {r.x - 40, r.y + r.height + 200});  // beside the button
    Frames(1);
    PushMouse(SDL_MOUSEBUTTONUP, {r.x - 40, r.y + r.height + 200});
    Frames(1);
    EXPECT_EQ(clicks, 1);

    demo.button->SetInteractable(false);
    // The normal green has red 61, green 220 and blue 132, so it passes both conditions (220 > 161
    // and 220 > 132); at least one of the 16 pixels must now fail.
    EXPECT_LT(CountIn(Shot(), sample, [](int red, int g, int b) { return g > red + 100 && g > b; }), 16)
        << "the disabled look is not the normal green";
    PushMouse(SDL_MOUSEBUTTONDOWN, r.Center());
    Frames(1);
    PushMouse(SDL_MOUSEBUTTONUP, r.Center());
    Frames(1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, AMouseDragReachesBeginDragAndEndDragInOrder) {
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto* catcher = GameObject::Create("Catcher", &canvas->transform());
    auto* img = catcher->AddComponent<Image>();
    // Fully transparent, yet it must still receive the pointer.
    img->SetColor(Color::Clear());
    // Anchors at opposite corners with no size added stretch the image over its whole parent, so
    // every point used below lies on it.
    img->rectTransform().SetAnchors({0, 0}, {1, 1});
    img->rectTransform().SetSizeDelta({0, 0});
    auto* rec = catcher->AddComponent<DragRecorder>();
    Frames(1);

    PushMouse(SDL_MOUSEBUTTONDOWN, {200, 300});
    Frames(1);
    PushMouse(SDL_MOUSEMOTION, {230, 320});
    Frames(1);
    PushMouse(SDL_MOUSEMOTION, {260, 400});
    Frames(1);
    PushMouse(SDL_MOUSEBUTTONUP, {260, 400});
    Frames(1);
    // Two motions give one begin and two drags, and the release is reported before the end of the
    // drag.
    EXPECT_EQ(g_events, (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "end"}));
    // Still the point of the press, although the pointer had moved on to (230, 320) by the first
    // motion.
    EXPECT_NEAR(rec->pressPosition.x, 200, 1);
    EXPECT_NEAR(rec->pressPosition.y, 300, 1);
    // One pixel of tolerance, since PushMouse cuts window coordinates down to whole numbers.
    EXPECT_NEAR(rec->endPosition.y, 400, 1) << "positions are screen pixels, y up";
}

TEST_F(WindowTest, EscapeIsTheBackButton) {
    int backs = 0;
    // The listener holds a reference to the local counter while BackPressed outlives the test, so
    // it has to be removed before the function returns. The check before that is an EXPECT, which
    // carries on after a failure and so can't skip the removal.
    auto token = Input::BackPressed.Add([&] { ++backs; });
    // Zeroed first, so the fields not set below, such as the key repeat flag, are 0.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(app->Window());
    e.key.keysym.sym = SDLK_ESCAPE;
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    Frames(1);
    EXPECT_EQ(backs, 1);
    Input::BackPressed.Remove(token);
}

}  // namespace
