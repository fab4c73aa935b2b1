// The debug panel in a real window: F1 opens it over the game, its buttons work, a click on the panel
// never reaches the game while one beside it does, and clearing stored data asks first.
#include <stdlib.h>

#include <filesystem>

#include "app/window/debug_panel.h"
#include "app/window_fixture.h"
#include "engine/platform/cursor.h"
#include "engine/platform/input.h"
#include "engine/scene/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "game/debug/sr_options.h"

namespace {

using bumpa::window::DebugPanel;
using engine::GameObject;
using engine::Rect;
using engine::Vector2;

class DebugPanelWindowTest : public window_testing::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (!app) return;
        SROptions::OnStartup();
        // Behind the panel, the game: one button over the whole screen.
        auto* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::CanvasScaler>();
        GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        auto* catcher = GameObject::Create("Catcher", &canvas->transform());
        auto* image = catcher->AddComponent<engine::Image>();
        // Fully transparent and stretched to all four corners, so a click that passes the panel
        // lands on the button wherever it is, without tinting the captures.
        image->SetColor(engine::Color::Clear());
        image->rectTransform().SetAnchors({0, 0}, {1, 1});
        image->rectTransform().SetSizeDelta({0, 0});
        catcher->AddComponent<engine::Button>()->onClick.Add([this] { ++gameClicks; });
        reported = KestroAnalytics::KesAnalyticsController::EventReported.Add(
            [this](std::string name) { events.push_back(name); });
        Frames(1);
    }
    void TearDown() override {
        // The listener holds this fixture's address, so it has to go before the fixture does.
        KestroAnalytics::KesAnalyticsController::EventReported.Remove(reported);
        // A test may end with the panel open, as the number field one does; closing it here keeps
        // that state out of the next test.
        if (app) app->Panel()->SetOpen(false);
        WindowFixture::TearDown();
    }
    DebugPanel& Panel() { return *app->Panel(); }
    /// Keeps a picture when BUMPA_SCREENSHOT_DIR names a folder (to look at the panel by eye).
    static void Keep(const window_testing::Capture& shot, const std::string& name) {
        if (const char* folder = getenv("BUMPA_SCREENSHOT_DIR"))
            bumpa::window::WritePng((std::filesystem::path(folder) / (name + ".png")).string(), shot);
    }
    // Press and release are queued together, so the next frame meets both. An assertion in here
    // leaves this helper only, not the test that called it.
    void PushKey(SDL_Keycode key, SDL_Scancode code) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(app->Window());
        e.key.keysym.sym = key;
        e.key.keysym.scancode = code;
        e.key.state = SDL_PRESSED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    /// A click at a point of the drawable (origin top-left), as the panel reports its rectangles.
    void ClickAt(Vector2 topLeft) {
        // Flips the height: in a drawable 960 high, a point 912 from the top becomes 48 from the
        // bottom.
        Vector2 screen{topLeft.x, float(app->Height()) - topLeft.y};
        PushMouse(SDL_MOUSEMOTION, screen);
        // Motion, press and release each get a frame of their own, so the pointer is in place
        // before the button goes down.
        Frames(1);
        PushMouse(SDL_MOUSEBUTTONDOWN, screen);
        Frames(1);
        PushMouse(SDL_MOUSEBUTTONUP, screen);
        Frames(2);
    }
    void ClickOption(const std::string& name) {
        auto rect = Panel().OptionRect(name);
        ASSERT_TRUE(rect) << name << " is not on the panel";
        ClickAt(rect->Center());
    }

    int gameClicks = 0;
    std::vector<std::string> events;
    engine::EventToken reported;
};

TEST_F(DebugPanelWindowTest, F1OpensThePanelWhoseClicksStayAwayFromTheGame) {
    auto pink = [](int r, int g, int b) { return r > 235 && g > 60 && g < 100 && b > 120 && b < 160; };
    // Captures count from the bottom, so starting at 0.9 of the height selects the top tenth of
    // the window.
    Rect titleBand{0, float(app->Height()) * 0.9f, float(app->Width()), float(app->Height()) * 0.1f};
    EXPECT_LT(CountIn(Shot(), titleBand, pink), 50) << "closed at first";

    PushKey(SDLK_F1, SDL_SCANCODE_F1);
    Frames(2);
    ASSERT_TRUE(Panel().IsOpen());
    const auto& shot = Shot();
    EXPECT_GT(CountIn(shot, titleBand, pink), 2000) << "the panel's title bar";
    Keep(shot, "debug_panel");

    ClickOption("SendOnlyStringParameter");
    // The whole list is compared, so a click that fired the option twice would fail as well.
    EXPECT_EQ(events, std::vector<std::string>{"Test Event 2"});
    EXPECT_EQ(gameClicks, 0) << "the click on the panel stayed there";

    ClickAt({float(app->Width()) * 0.5f, float(app->Height()) * 0.95f});  // below the panel
    EXPECT_EQ(gameClicks, 1);

    // The last option sits below the panel's fold: the wheel over the panel scrolls to it.
    PushMouse(SDL_MOUSEMOTION, {float(app->Width()) * 0.5f, float(app->Height()) * 0.6f});
    for (int i = 0; i < 6; ++i) {
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.windowID = SDL_GetWindowID(app->Window());
        // Negative turns the wheel towards the user, which scrolls down; the six turns are spread
        // over six frames.
        wheel.wheel.y = -3;
        ASSERT_EQ(SDL_PushEvent(&wheel), 1);
        Frames(1);
    }
    ASSERT_TRUE(Panel().OptionRect("ClearPreferences"));
    // Max().y is the option's lower edge in top-left coordinates: with a height of 960 it must lie
    // above 720 before the click is tried.
    EXPECT_LT(Panel().OptionRect("ClearPreferences")->Max().y, float(app->Height()) * 0.75f);
    ClickOption("ClearPreferences");
    EXPECT_EQ(Panel().PendingQuestion(), "Clear all stored data?");
    Keep(Shot(), "debug_panel_question");
    // Asking must not act yet: the quit request is checked while the question is open and again
    // after the answer no.
    EXPECT_FALSE(app->runtime().QuitRequested());
    auto no = Panel().AnswerRect(false);
    ASSERT_TRUE(no);
    ClickAt({float(app->Width()) * 0.5f, float(app->Height()) * 0.95f});  // the question blocks the game
    EXPECT_EQ(gameClicks, 1);
    ClickAt(no->Center());
    EXPECT_EQ(Panel().PendingQuestion(), "");
    EXPECT_FALSE(app->runtime().QuitRequested());

    PushKey(SDLK_F1, SDL_SCANCODE_F1);
    Frames(1);
    EXPECT_FALSE(Panel().IsOpen());
    ClickAt({float(app->Width()) * 0.5f, float(app->Height()) * 0.3f});
    EXPECT_EQ(gameClicks, 2) << "closed, the panel takes nothing";
}

TEST_F(DebugPanelWindowTest, AThreeFingerTapOpensAndClosesThePanel) {
    // All three landings are queued before the first lift. With the loops swapped each finger
    // would lift before the next landed, and three would never be down together.
    auto tap = [this] {
        SDL_Event e{};
        e.tfinger.touchId = 1;
        e.tfinger.windowID = SDL_GetWindowID(app->Window());
        for (Uint32 type : {Uint32(SDL_FINGERDOWN), Uint32(SDL_FINGERUP)})
            for (int finger = 1; finger <= 3; ++finger) {
                e.type = type;
                e.tfinger.fingerId = finger;
                e.tfinger.x = 0.2f * float(finger);
                e.tfinger.y = 0.8f;
                ASSERT_EQ(SDL_PushEvent(&e), 1);
            }
        Frames(2);
    };
    tap();
    EXPECT_TRUE(Panel().IsOpen());
    tap();
    EXPECT_FALSE(Panel().IsOpen());
}

TEST_F(DebugPanelWindowTest, TheSystemCursorShowsOverTheOpenPanelEvenWhileTheGameHidesIt) {
    engine::Cursor::SetVisible(false);  // the fake cursor's request
    Frames(1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // The game's request to hide stays in force while the panel is open, so closing the panel
    // hides the cursor again without a second request.
    Panel().SetOpen(true);
    Frames(1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    Panel().SetOpen(false);
    Frames(1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    engine::Cursor::SetVisible(true);
    Frames(1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(DebugPanelWindowTest, ANumberFieldTakesTheKeysTypedIntoIt) {
    Panel().SetOpen(true);
    Frames(2);
    auto field = Panel().OptionRect("AbTestId");
    ASSERT_TRUE(field);
    bool sawK = false;
    // GetKeyDown holds for a single frame while two are run, so the result is latched rather than
    // read at the end.
    app->runtime().LateStepped.Add([&] { sawK = sawK || engine::Input::GetKeyDown(engine::KeyCode::K); });
    PushKey(SDLK_k, SDL_SCANCODE_K);
    Frames(2);
    EXPECT_TRUE(sawK) << "the panel is open, but no field has the keyboard: the game gets the key";

    sawK = false;
    ClickAt({field->x + 20, field->y + field->height * 0.5f});  // into the field
    PushKey(SDLK_k, SDL_SCANCODE_K);
    Frames(2);
    EXPECT_FALSE(sawK) << "a key typed into the panel is not the game's";
}

}  // namespace
