/*
 * Feeds pointer records to an InputController and notes the static events it raises in a list, so
 * that a test can compare both which events came and in what order. Most tests call the handlers
 * directly; the last sends a finger through the event system, the catcher image and a relay
 * instead. A drag that has begun waits in a routine until it has gone far enough, which is why
 * frames are stepped between the calls.
 */
#include "game/input/input_controller.h"

#include <gtest/gtest.h>

#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/visuals/camera.h"
#include "framework/ui/kes_pointer_relay.h"
#include "support/expect_math.h"
#include "support/runtime_fixture.h"

using engine::PointerEventData;
using engine::Vector2;
using engine::Vector3;
using Game::Scripts::Controllers::InputController;
using Game::Scripts::Controllers::InputType;

namespace {

class InputControllerTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        engine::Screen::Set(540, 960, 400);
        auto* cam = engine::GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        camera = cam->AddComponent<engine::Camera>();
        canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        catcher = engine::GameObject::Create("Catcher", &canvas->transform());
        auto* rt = catcher->AddComponent<engine::RectTransform>();
        // Anchors at opposite corners with no extra size stretch the catcher over the whole
        // canvas, so a press anywhere lands on it. Its image is fully transparent but still has to
        // receive the pointer.
        rt->SetAnchors({0, 0}, {1, 1});
        rt->SetSizeDelta({0, 0});
        catcher->AddComponent<engine::Image>()->SetColor({1, 1, 1, 0});
        controller = engine::GameObject::Create("Managers")->AddComponent<InputController>();
        controller->Wire(nullptr, nullptr, catcher->GetComponent<engine::Image>());
        Step();  // Start takes the screen size

        // Listening starts after the first frame, so the list holds only what the test itself
        // causes.
        Listen();
    }
    void TearDown() override {
        // The screen settings are global; without this the 400 dpi, and the drag threshold that
        // follows from it, would carry over into later tests.
        engine::Screen::Set(540, 960, 96);
        RuntimeTest::TearDown();
    }
    void Listen() {
        InputController::PointerDown.Add([this](Vector2) { events.push_back("down"); });
        InputController::PointerUp.Add([this] { events.push_back("up"); });
        InputController::Pressed.Add([this](bool p) { events.push_back(p ? "pressed" : "released"); });
        InputController::DragBegin.Add([this](Vector3 at) {
            events.push_back("dragBegin");
            beganAt = at;
        });
        InputController::Dragging.Add([this](Vector2, Vector2) { events.push_back("dragging"); });
        // This handler and the scaled one keep only the latest value and add nothing to the list,
        // so the exact sequences compared below leave these two events out.
        InputController::DragInProgress.Add([this](Vector3 world, Vector3) { lastWorld = world; });
        InputController::ScaledDragging.Add([this](Vector3 s) { lastScaled = s; });
        InputController::DragEnd.Add([this](const PointerEventData&) { events.push_back("dragEnd"); });
    }
    static PointerEventData Record(Vector2 press, Vector2 position) {
        PointerEventData d;
        d.pressPosition = press;
        d.position = position;
        // The delta is the whole way from the press, not the step since the last move: from (200,
        // 300) to (200, 340) it is (0, 40). The two agree as long as a drag is a single move.
        d.delta = position - press;
        return d;
    }
    /// A press at `press` and a drag to `to`, with a frame for the waiting routine.
    void PressAndDrag(Vector2 press, Vector2 to) {
        controller->OnPointerDown(Record(press, press));
        controller->OnBeginDrag(Record(press, to));
        controller->OnDrag(Record(press, to));
        Step(2);
    }

    engine::Camera* camera = nullptr;
    engine::GameObject* canvas = nullptr;
    engine::GameObject* catcher = nullptr;
    InputController* controller = nullptr;
    std::vector<std::string> events;
    Vector3 beganAt, lastWorld, lastScaled;
};

TEST_F(InputControllerTest, APressWithoutMovementRaisesNoDragEvents) {
    controller->OnPointerDown(Record({100, 100}, {100, 100}));
    EXPECT_TRUE(InputController::IsPressed);
    Step(3);
    controller->OnPointerUp(Record({100, 100}, {100, 100}));
    Step(3);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "pressed", "up", "released"}));
    EXPECT_FALSE(InputController::IsPressed);
}

TEST_F(InputControllerTest, WithEventsOffThePressIsKeptButNotAnnounced) {
    controller->Toggle(false);
    EXPECT_FALSE(catcher->ActiveSelf()) << "the catcher goes with the events";
    controller->OnPointerDown(Record({100, 100}, {100, 100}));
    EXPECT_TRUE(InputController::IsPressed);
    // The static flag and Pressed still follow the finger while events are off; only "down" is
    // held back.
    EXPECT_EQ(events, (std::vector<std::string>{"pressed"}));

    // Switching on during the press announces the drag at its next move.
    controller->Toggle(true);
    controller->OnDrag(Record({100, 100}, {100, 140}));
    EXPECT_EQ(events, (std::vector<std::string>{"pressed", "dragBegin", "dragging"}));
    testing_support::ExpectNear(beganAt, {0, 0, 0});  // the cached record is a new, empty one
}

TEST_F(InputControllerTest, ADragCountsOnceItPassesTheDpiThreshold) {
    // 400 dpi: the threshold is 0.005 in = 2 px.
    struct Case {
        float distance;
        bool counts;
    };
    for (Case c : {Case{1.5f, false}, Case{2.5f, true}}) {
        SCOPED_TRACE(c.distance);
        // Both cases share one controller and one list, so the first case's events must not be
        // counted in the second.
        events.clear();
        PressAndDrag({200, 300}, {200, 300 + c.distance});
        bool began = std::count(events.begin(), events.end(), "dragBegin") == 1;
        EXPECT_EQ(began, c.counts);
        // The drag is reported from the press point, not from (200, 302.5), where the finger was
        // when it counted.
        if (c.counts) testing_support::ExpectNear(beganAt, {200, 300, 0});
        controller->OnEndDrag(Record({200, 300}, {200, 300 + c.distance}));
        controller->OnPointerUp(Record({200, 300}, {200, 300 + c.distance}));
        // Holds for the 1.5 px case too: a drag that never counted must leave no routine waiting,
        // or it would run on into the next case.
        EXPECT_TRUE(controller->Idle());
    }
}

TEST_F(InputControllerTest, LiftingBeforeTheDragCountsStopsTheWait) {
    controller->OnPointerDown(Record({200, 300}, {200, 300}));
    controller->OnBeginDrag(Record({200, 300}, {200, 301}));
    controller->OnDrag(Record({200, 300}, {200, 301}));
    Step();
    controller->OnPointerUp(Record({200, 300}, {200, 301}));
    // 50 px is far beyond the 2 px threshold, so a wait that had survived the lift would announce
    // a drag here. The earlier move of 1 px was too short to do so.
    controller->OnDrag(Record({200, 300}, {200, 350}));  // a late move cannot revive it
    Step(3);
    EXPECT_EQ(std::count(events.begin(), events.end(), "dragBegin"), 0);
}

TEST_F(InputControllerTest, TheGroundDirectionTurnsWithTheCameraHeading) {
    camera->transform().SetEulerAngles({30, 90, 0});  // looking along +x
    PressAndDrag({200, 300}, {200, 340});             // straight up the screen
    // A heading of 90 degrees turns forward from +z to +x. The camera's 30 degree tilt must not
    // show, so y stays 0; normalizing leaves the drag's length out of the check.
    testing_support::ExpectNear(lastWorld.Normalized(), {1, 0, 0});
}

TEST_F(InputControllerTest, ScaledScreenSpaceGivesTheFractionOfTheScreen) {
    controller->InputType = InputType::ScaledScreenSpace;
    controller->OnPointerDown(Record({270, 480}, {270, 480}));
    controller->OnDrag(Record({270, 480}, {540, 960}));
    // The finger goes from the centre to the top right corner. The expected 1 matches 540/540 and
    // 960/960, whereas the travel alone is only half the screen, 270/540. No frame is stepped, so
    // the event must come from within OnDrag.
    testing_support::ExpectNear(lastScaled, {1, 1, 0});
}

TEST_F(InputControllerTest, TheCatcherRelaysTheFingerThroughTheEventSystem) {
    auto* es = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    auto* relay = catcher->AddComponent<KestroUI::KesPointerRelay>();
    relay->Targets.emplace_back(&controller->gameObject());
    es->PointerDown(0, {100, 100});
    Step();
    // Ten moves of 10 px, each with its own frame, each longer than the threshold by itself; the
    // drag must still begin only once.
    for (int y = 110; y <= 200; y += 10) {
        es->PointerMove(0, {100, float(y)});
        Step();
    }
    es->PointerUp(0, {100, 200});
    Step();
    EXPECT_EQ(events.front(), "down");
    EXPECT_EQ(std::count(events.begin(), events.end(), "dragBegin"), 1);
    // On this path the drag's end comes after "up" and "released", so listeners cannot take the
    // lift as the last event.
    EXPECT_EQ(events.back(), "dragEnd");
}

}  // namespace
