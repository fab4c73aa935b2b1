// The window's input translation without a window: SDL events built by hand become pointer input on the
// running event system and keys on Input.
#include "app/window/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/platform/input.h"
#include "engine/scene/game_object.h"
#include "engine/ui/event_system.h"
#include "support/runtime_fixture.h"

using bumpa::window::SdlInput;
using bumpa::window::WindowSize;
using engine::EventSystem;
using engine::KeyCode;
using engine::Vector2;
using Kind = EventSystem::PointerKind;

namespace {

// One dispatched event as the observer reports it, its place in drawable pixels counted from the
// bottom left.
struct Pointer {
    Kind kind;
    int id;
    Vector2 at;
    bool operator==(const Pointer& o) const { return kind == o.kind && id == o.id && at == o.at; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Pointer.
void PrintTo(const Pointer& p, std::ostream* os) {
    // Indexed by the enumerator's value, so the order has to follow PointerKind: down 0, move 1,
    // up 2.
    const char* kinds[] = {"down", "move", "up"};
    *os << kinds[int(p.kind)] << " #" << p.id << " (" << p.at.x << ", " << p.at.y << ")";
}

// Places are in window points from the top left. A which of 0 is an ordinary mouse, while
// SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger places as fractions of the window from 0 to 1, with y growing downwards, so x
// and y are not points as they are for the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

class SdlInputTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        engine::GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        // The observer is static and captures this fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        EventSystem::SetDispatchObserver([this](Kind kind, int id, Vector2 at) {
            pointers.push_back({kind, id, at});
        });
        // A window of 270 × 480 points on a drawable twice as dense.
        input.SetSize({270, 480, 540, 960});
    }
    void TearDown() override {
        EventSystem::SetDispatchObserver({});
        RuntimeTest::TearDown();
    }
    /// What the event system dispatched of the input fed since the last call.
    std::vector<Pointer> Dispatched() {
        // A frame has to run for the fed input to be dispatched. The exchange then hands over the
        // list and leaves it empty for the next call.
        Step();
        return std::exchange(pointers, {});
    }

    SdlInput input;
    std::vector<Pointer> pointers;
};

TEST_F(SdlInputTest, ALeftButtonPressDragAndReleaseArePointerInputInScreenPixels) {
    input.Handle(MouseMotion(100, 100));  // hovering moves no pointer
    // Points double to pixels and y is flipped against the drawable's height: x = 100 × 2 = 200, y
    // = 960 − 100 × 2 = 760.
    EXPECT_EQ(engine::Input::MousePosition(), Vector2(200, 760));
    input.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    input.Handle(MouseMotion(30, 40));
    input.Handle(MouseButton(SDL_MOUSEBUTTONUP, 50, 60));
    int mouse = engine::kMousePointerId;
    // The press at (10, 20) lands at (20, 960 − 40) = (20, 920). The hover is missing from the
    // list because no button was held then.
    EXPECT_EQ(Dispatched(), (std::vector<Pointer>{
                                {Kind::Down, mouse, {20, 920}},
                                {Kind::Move, mouse, {60, 880}},
                                {Kind::Up, mouse, {100, 840}},
                            }));
    EXPECT_EQ(engine::Input::MousePosition(), Vector2(60, 880)) << "a release moves the pointer nowhere";

    // After the release a move drags nothing and a second release is not reported.
    input.Handle(MouseMotion(30, 40));
    input.Handle(MouseButton(SDL_MOUSEBUTTONUP, 30, 40));
    // Other buttons, and SDL's mouse copies of touches, are not the pointer.
    input.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_RIGHT));
    input.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    input.Handle(MouseMotion(5, 5, SDL_TOUCH_MOUSEID));
    EXPECT_EQ(Dispatched(), std::vector<Pointer>{});
    // The touch copy at (5, 5) would have put the mouse at (10, 950) and the ignored presses at
    // (20, 920), so an unchanged place shows that none of them counted.
    EXPECT_EQ(engine::Input::MousePosition(), Vector2(60, 880));
}

// SDL's finger ids are arbitrary, so a finger gets a small index while it is down. Finger 100 gets
// 0 and 200 gets 1; lifting 100 frees 0 for 300, while 200 keeps 1 until it lifts.
TEST_F(SdlInputTest, EachFingerIsThePointerOfTheLowestFreeIndex) {
    input.Handle(Finger(SDL_FINGERDOWN, 100, 0.5f, 0.25f));
    input.Handle(Finger(SDL_FINGERDOWN, 200, 0.0f, 1.0f));
    input.Handle(Finger(SDL_FINGERMOTION, 200, 0.25f, 0.5f));
    input.Handle(Finger(SDL_FINGERUP, 100, 0.5f, 0.5f));
    input.Handle(Finger(SDL_FINGERDOWN, 300, 1.0f, 0.0f));    // takes the index the first finger left
    input.Handle(Finger(SDL_FINGERMOTION, 999, 0.5f, 0.5f));  // never went down
    input.Handle(Finger(SDL_FINGERUP, 999, 0.5f, 0.5f));
    input.Handle(Finger(SDL_FINGERUP, 200, 0.25f, 0.5f));
    input.Handle(Finger(SDL_FINGERUP, 300, 1.0f, 0.0f));
    // Fractions scale by the drawable with y flipped: (0.5, 0.25) becomes (270, 960 − 240) = (270,
    // 720). Finger 999 has no index, so its motion and release leave no entry.
    EXPECT_EQ(Dispatched(), (std::vector<Pointer>{
                                {Kind::Down, 0, {270, 720}},
                                {Kind::Down, 1, {0, 0}},
                                {Kind::Move, 1, {135, 480}},
                                {Kind::Up, 0, {270, 480}},
                                {Kind::Down, 0, {540, 960}},
                                {Kind::Up, 1, {135, 480}},
                                {Kind::Up, 0, {540, 960}},
                            }));
    EXPECT_EQ(engine::Input::MousePosition(), Vector2(540, 960)) << "the last finger is where the mouse is";
}

TEST_F(SdlInputTest, AResetForgetsTheHeldButtonAndTheFingers) {
    input.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    input.Handle(Finger(SDL_FINGERDOWN, 100, 0.5f, 0.5f));
    // Takes the two presses out of the list, so the last check sees only what came after the
    // reset.
    Dispatched();
    input.Reset();
    input.Handle(MouseMotion(30, 40));
    input.Handle(MouseButton(SDL_MOUSEBUTTONUP, 30, 40));
    input.Handle(Finger(SDL_FINGERUP, 100, 0.5f, 0.5f));
    input.Handle(Finger(SDL_FINGERDOWN, 200, 0.5f, 0.5f));
    // With the button and finger 100 forgotten, the motion and both releases report nothing, and
    // finger 200 gets index 0, not 1.
    EXPECT_EQ(Dispatched(), (std::vector<Pointer>{{Kind::Down, 0, {270, 480}}}));
}

TEST_F(SdlInputTest, PointerInputWithoutAnEventSystemOnlyMovesTheMouse) {
    // After a frame the inactive object is no longer the current event system. The assertion below
    // guards that precondition, without which the rest would prove nothing.
    EventSystem::current()->gameObject().SetActive(false);
    Step();
    ASSERT_EQ(EventSystem::current(), nullptr);
    input.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    input.Handle(Finger(SDL_FINGERDOWN, 100, 0.5f, 0.5f));
    // The finger came last, so its place at the centre replaces that of the press, (20, 920).
    EXPECT_EQ(engine::Input::MousePosition(), Vector2(270, 480));
}

TEST_F(SdlInputTest, TheKeysTheGameUsesAreQueuedOnTheirPressAndRelease) {
    struct Case {
        SDL_Keycode sym;
        std::optional<KeyCode> key;
    };
    const Case cases[] = {
        {SDLK_ESCAPE, KeyCode::Escape},
        {SDLK_AC_BACK, KeyCode::Escape},
        {SDLK_SPACE, KeyCode::Space},
        {SDLK_RETURN, KeyCode::Return},
        {SDLK_KP_PLUS, KeyCode::KeypadPlus},
        {SDLK_KP_MINUS, KeyCode::KeypadMinus},
        {SDLK_BACKQUOTE, KeyCode::Backquote},
        {SDLK_LEFT, KeyCode::Left},
        {SDLK_RIGHT, KeyCode::Right},
        {SDLK_UP, KeyCode::Up},
        {SDLK_DOWN, KeyCode::Down},
        {SDLK_a, KeyCode::A},
        {SDLK_k, KeyCode::K},
        {SDLK_z, KeyCode::Z},
        {SDLK_F3, std::nullopt},
        {SDLK_0, std::nullopt},
        {SDLK_TAB, std::nullopt},
    };
    std::vector<std::pair<KeyCode, bool>> seen;
    engine::Input::SetKeyObserver([&](KeyCode key, bool down) { seen.emplace_back(key, down); });
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.sym));
        seen.clear();
        input.Handle(Key(SDL_KEYDOWN, c.sym));
        input.Handle(Key(SDL_KEYDOWN, c.sym, true));  // held down: repeats are not presses
        input.Handle(Key(SDL_KEYUP, c.sym));
        // Starts a frame before seen is read, so that keys queued by this case are not left over
        // for the next one.
        engine::Input::BeginFrame();
        if (c.key)
            EXPECT_EQ(seen, (std::vector<std::pair<KeyCode, bool>>{{*c.key, true}, {*c.key, false}}));
        else
            EXPECT_TRUE(seen.empty());
    }
}

}  // namespace
