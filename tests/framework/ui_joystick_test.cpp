/*
 * Drives a floating joystick with simulated touches and checks the direction it reports, where its
 * ring stands and how far its knob travels. A touch lands on a full-screen invisible image, whose
 * relay passes it on to the joystick's object. Down, Move and Up each send one event for pointer 0
 * and then run a frame, so a test can read the stick straight after the call.
 */
#include <gtest/gtest.h>

#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "framework/ui/kes_floating_joystick.h"
#include "framework/ui/kes_pointer_relay.h"
#include "support/runtime_fixture.h"

using engine::Vector2;
using KestroUI::KesFloatingJoystick;

namespace {

// Anchors in opposite corners with a zero size delta make the object cover its parent, whatever
// size that has.
engine::RectTransform* Stretch(engine::GameObject* o) {
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    return rt;
}

/// A stick over the whole 540x960 screen of a canvas scaled from 1080x1920 (factor 0.5): its ring is
/// 300 units across, so 75 screen pixels are the full deflection.
class JoystickTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        engine::Screen::Set(540, 960, 160);
        auto* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::CanvasScaler>();
        catcher = engine::GameObject::Create("Catcher", &canvas->transform());
        Stretch(catcher);
        // Alpha 0 keeps the catcher unseen, while the Image gives touches something to hit: the
        // joystick's own object carries no graphic.
        catcher->AddComponent<engine::Image>()->SetColor({1, 1, 1, 0});
        auto* area = engine::GameObject::Create("Joystick", &canvas->transform());
        Stretch(area);
        auto* content = engine::GameObject::Create("Content", &area->transform());
        Stretch(content);
        ring =
            engine::GameObject::Create("Ring", &content->transform())->AddComponent<engine::RectTransform>();
        ring->SetSizeDelta({300, 300});
        knob = engine::GameObject::Create("Knob", &ring->transform())->AddComponent<engine::RectTransform>();
        knob->SetSizeDelta({120, 120});
        stick = area->AddComponent<KesFloatingJoystick>();
        stick->Wire(ring, knob);
        auto* relay = catcher->AddComponent<KestroUI::KesPointerRelay>();
        relay->Targets.emplace_back(area);
        events = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        // With no threshold even the 5 pixel move counts as a drag, so it is the stick's dead zone
        // that yields zero, not the event system.
        events->SetPixelDragThreshold(0);
        Step();
    }
    void TearDown() override {
        // Screen::Set is static, so the 160 from SetUp could otherwise reach the next test.
        engine::Screen::Set(540, 960, 96);
        RuntimeTest::TearDown();
    }
    void Down(Vector2 p) {
        events->PointerDown(0, p);
        Step();
    }
    void Move(Vector2 p) {
        events->PointerMove(0, p);
        Step();
    }
    void Up(Vector2 p) {
        events->PointerUp(0, p);
        Step();
    }

    engine::GameObject* catcher = nullptr;
    engine::RectTransform* ring = nullptr;
    engine::RectTransform* knob = nullptr;
    KesFloatingJoystick* stick = nullptr;
    engine::EventSystem* events = nullptr;
};

TEST_F(JoystickTest, TheRingAppearsWhereTheFingerGoesDown) {
    EXPECT_FALSE(ring->gameObject().ActiveSelf()) << "hidden while untouched";
    EXPECT_EQ(stick->Direction(), Vector2{});
    Down({100, 200});
    EXPECT_TRUE(ring->gameObject().ActiveSelf());
    // Screen pixels, not canvas units: at factor 0.5 the same point is (200, 400) on the canvas.
    Vector2 at = ring->ScreenPosition();
    EXPECT_NEAR(at.x, 100, 1e-3);
    EXPECT_NEAR(at.y, 200, 1e-3);
    EXPECT_EQ(stick->Direction(), Vector2{}) << "no deflection yet";
    Up({100, 200});
    EXPECT_FALSE(ring->gameObject().ActiveSelf());
}

TEST_F(JoystickTest, TheDeflectionFollowsTheFingerWithinTheRing) {
    struct Case {
        Vector2 offset;  // screen pixels from the press
        Vector2 direction;
    };
    // Expected values are offset / 75: (30, 40) gives (0.4, 0.5333). Half way gives exactly 0.5,
    // so the range outside the dead zone is not stretched.
    const Case cases[] = {
        {{37.5f, 0}, {0.5f, 0}},  // half way to the rim
        {{0, -75}, {0, -1}},      // on the rim, downwards
        {{300, 0}, {1, 0}},       // far outside: clamped to the rim
        {{5, 0}, {0, 0}},         // inside the dead zone (0.1 of the ring)
        {{30, 40}, {0.4f, 0.5333f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset);
        Down({270, 400});
        Move(Vector2{270, 400} + c.offset);
        EXPECT_NEAR(stick->Direction().x, c.direction.x, 1e-3);
        EXPECT_NEAR(stick->Direction().y, c.direction.y, 1e-3);
        EXPECT_LE(stick->Direction().Magnitude(), 1.0001f);
        Vector2 knobAt = knob->ScreenPosition() - ring->ScreenPosition();
        // The dead zone affects only the direction: for the 5 pixel offset the knob still moves 5
        // pixels.
        float expected = std::min(c.offset.Magnitude(), 75.0f);
        EXPECT_NEAR(knobAt.Magnitude(), expected, 1e-2) << "the knob stays under the finger inside the ring";
        // The cases share one stick, so each must lift the finger before the next press.
        Up(Vector2{270, 400} + c.offset);
        EXPECT_EQ(stick->Direction(), Vector2{}) << "zero once lifted";
    }
}

TEST_F(JoystickTest, TheStickKeepsSteeringWhileItsPicturesAreHidden) {
    // Switches off Content, the ring's parent; the joystick's object above it stays active.
    ring->transform().Parent()->gameObject().SetActive(false);
    Down({270, 400});
    Move({270, 475});
    EXPECT_NEAR(stick->Direction().y, 1, 1e-3);
}

}  // namespace
