/*
 * Drives the event system with synthetic pointer input and checks who receives what: hit testing
 * across canvases, button clicks, drags, several pointers at once, and which event system is
 * current. Pointer calls only queue input; the following Step delivers it, so a test must step
 * before it looks at the result. Handlers on the hit object or its ancestors then react, either as
 * button listeners or as Recorder components that write to one shared log. Positions given to the
 * event system are screen pixels, while elements are laid out in canvas units, two to a pixel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "ui_support.h"

using namespace engine;

namespace {

// Shared by the recorders in a test, so that it shows the order of events across objects and not
// just within one. It outlives the fixture, which is why SetUp clears it.
std::vector<std::string> g_events;

/// Records every pointer event it receives, with the numbers that matter.
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    BUMPA_COMPONENT(Recorder)
    std::vector<PointerEventData> data;
    // Writes the same event twice: as "object.event" in the shared log for order, and as a copy of
    // the data in this recorder for positions and deltas. Entry i of both lists matches only while
    // a single recorder is in play and neither list has been cleared on its own.
    void Log(const char* what, const PointerEventData& d) {
        g_events.push_back(Name() + "." + what);
        data.push_back(d);
    }
    void OnPointerDown(const PointerEventData& d) override { Log("down", d); }
    void OnPointerUp(const PointerEventData& d) override { Log("up", d); }
    void OnPointerClick(const PointerEventData& d) override { Log("click", d); }
    void OnBeginDrag(const PointerEventData& d) override { Log("begin", d); }
    void OnDrag(const PointerEventData& d) override { Log("drag", d); }
    void OnEndDrag(const PointerEventData& d) override { Log("end", d); }
};

class UiEventSystemTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g_events.clear();
        events = MakeEventSystem();
    }
    Recorder* Target(Image* img) { return img->gameObject().AddComponent<Recorder>(); }
    /// Presses, optionally moves through `path`, releases at the last point; one frame per input.
    void Gesture(Vector2 down, std::vector<Vector2> path = {}) {
        // A step after each input keeps the moves in separate frames, so each one yields its own
        // delta. With an empty path the release lands on the press point, which makes the gesture
        // a plain click.
        events->PointerDown(kMousePointerId, down);
        Step();
        Vector2 last = down;
        for (auto p : path) {
            events->PointerMove(kMousePointerId, p);
            Step();
            last = p;
        }
        events->PointerUp(kMousePointerId, last);
        Step();
    }
    EventSystem* events = nullptr;
};

TEST_F(UiEventSystemTest, TheTopmostRaycastTargetTakesThePress) {
    GameObject* back = MakeCanvas("Back", 0);
    GameObject* front = MakeCanvas("Front", 5);
    // The later canvas in creation order is below: sorting order decides, not creation.
    GameObject* low = MakeCanvas("Low", -1);
    Image* onFront = MakeImage("onFront", front, {0, 0}, {200, 200});
    Image* onBack = MakeImage("onBack", back, {0, 0}, {400, 400});
    Image* first = MakeImage("first", back, {300, 0}, {200, 200});
    Image* second = MakeImage("second", back, {300, 0}, {200, 200});
    Image* onLow = MakeImage("onLow", low, {-300, 0}, {200, 200});
    Image* backAtLow = MakeImage("backAtLow", back, {-300, 0}, {200, 200});
    Image* notATarget = MakeImage("notATarget", front, {0, 600}, {200, 200});
    Image* under = MakeImage("under", back, {0, 600}, {200, 200});
    notATarget->SetRaycastTarget(false);

    // Takes canvas units from the centre and turns them into pixels: {150, 150} becomes {270 + 75,
    // 480 + 75} = {345, 555}. The result is a name, so a failed check prints which element was
    // hit.
    auto hit = [&](Vector2 canvasUnits) {
        GameObject* o = events->RaycastTopmost(kCenter + canvasUnits * 0.5f);
        return o ? o->Name() : std::string("none");
    };
    EXPECT_EQ(hit({0, 0}), onFront->Name());
    EXPECT_EQ(hit({150, 150}), onBack->Name()) << "outside the front image";
    EXPECT_EQ(hit({300, 0}), second->Name()) << "later in the hierarchy is on top";
    EXPECT_EQ(hit({-300, 0}), backAtLow->Name());
    EXPECT_EQ(hit({0, 600}), under->Name()) << "non-targets let the pointer through";
    // This is pixel {270, 30}, still on the screen but under no image.
    EXPECT_EQ(hit({0, -900}), "none");
    // A target laid out through a moved and scaled element that is not one itself.
    Image* holder = MakeImage("holder", front, {-600, -600}, {200, 200});
    holder->SetRaycastTarget(false);
    holder->transform().SetLocalScale({2, 2, 1});
    // The parent's scale of 2 doubles both offset and size: the centre lands at -600 + 50 * 2 =
    // -500 and the width becomes 80, so x runs from -540 to -460. The second probe, at -560, is
    // inside the holder but outside this image, and the holder is no target.
    Image* held = MakeImage("held", &holder->gameObject(), {50, 0}, {40, 40});
    EXPECT_EQ(hit({-500, -600}), held->Name());
    EXPECT_EQ(hit({-560, -600}), "none");

    // Switching things off changes what is hit.
    onFront->gameObject().SetActive(false);
    EXPECT_EQ(hit({0, 0}), onBack->Name());
    auto* group = back->AddComponent<CanvasGroup>();
    // With the group's raycasts off, the whole Back canvas drops out of hit testing, and the press
    // falls through to the canvas with order -1.
    group->SetBlocksRaycasts(false);
    EXPECT_EQ(hit({-300, 0}), onLow->Name());
    group->SetBlocksRaycasts(true);

    // A nested canvas with its own sorting order rises above a higher root canvas.
    GameObject* popup = GameObject::Create("Popup", &back->transform());
    // An order set on a nested canvas has no effect until it overrides sorting. Until then the
    // popup counts as 0, like Back, and loses to the front canvas at 5; afterwards its 10 wins.
    popup->AddComponent<Canvas>()->SetSortingOrder(10);
    Image* inPopup = MakeImage("inPopup", popup, {0, 600}, {50, 50});
    notATarget->SetRaycastTarget(true);
    EXPECT_EQ(hit({0, 600}), notATarget->Name()) << "inherits its parent's order until it overrides it";
    popup->GetComponent<Canvas>()->SetOverrideSorting(true);
    EXPECT_EQ(hit({0, 600}), inPopup->Name());
    (void)first;
}

TEST_F(UiEventSystemTest, AClickReachesTheButtonsListenerOnlyWhenReleasedOverIt) {
    GameObject* canvas = MakeCanvas("Canvas");
    Image* img = MakeImage("Play", canvas, {0, 0}, {300, 120});
    auto* button = img->gameObject().AddComponent<Button>();
    // Has no handler of its own and covers the middle of the button, so a press at the centre hits
    // this image first and must find its way up to the parent.
    Image* label = MakeImage("Label", &img->gameObject(), {0, 0}, {200, 60});  // a child over the button
    (void)label;
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });

    events->PointerDown(kMousePointerId, kCenter);
    EXPECT_EQ(clicks, 0) << "input waits for the next frame";
    Step();
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(button->CurrentTint(), button->Colors().pressedColor);
    // A slip of about 7 pixels stays over the label, whose half size is 50 by 15 pixels, and below
    // the drag distance of 10, so it still counts as a click.
    events->PointerUp(kMousePointerId, kCenter + Vector2{5, 5});
    Step();
    EXPECT_EQ(clicks, 1) << "the press on the child label bubbles to the button";
    EXPECT_FALSE(button->IsPressed());

    // The button reaches only 30 pixels above the centre, so a release 300 pixels up is well
    // outside it.
    Gesture(kCenter, {kCenter + Vector2{0, 300}});
    EXPECT_EQ(clicks, 1) << "released elsewhere";

    // A fast tap: press and release in the same frame still clicks.
    events->PointerDown(kMousePointerId, kCenter);
    // Both inputs are queued before the step. The press must not be lost or merged away just
    // because the release is already waiting behind it.
    events->PointerUp(kMousePointerId, kCenter);
    Step();
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiEventSystemTest, ANonInteractableButtonIgnoresClicks) {
    GameObject* canvas = MakeCanvas("Canvas");
    Image* img = MakeImage("Claim", canvas, {0, 0}, {300, 120});
    auto* button = img->gameObject().AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });

    button->SetInteractable(false);
    Gesture(kCenter);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->CurrentTint(), button->Colors().disabledColor);

    button->SetInteractable(true);
    auto* group = canvas->AddComponent<CanvasGroup>();
    // The button's own flag is on again here, so only the group on the canvas can be what stops
    // the click.
    group->SetInteractable(false);
    Gesture(kCenter);
    EXPECT_EQ(clicks, 0) << "a canvas group above switches interaction off";
    EXPECT_FALSE(button->IsInteractable());

    group->SetInteractable(true);
    Gesture(kCenter);
    EXPECT_EQ(clicks, 1);

    // Made non-interactable while held: the release does not click.
    events->PointerDown(kMousePointerId, kCenter);
    Step();
    // The press was accepted while the button was still interactable, so the state has to be
    // looked at again on release; the count stays at 1.
    button->SetInteractable(false);
    events->PointerUp(kMousePointerId, kCenter);
    Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventSystemTest, ADragRunsBeginDragEndInOrderWithPositionsAndDeltas) {
    GameObject* canvas = MakeCanvas("Canvas");
    Image* catcher = MakeImage("Catcher", canvas, {0, 0}, {0, 0});
    // Anchors at opposite corners with a size of zero make the element fill the canvas, so press
    // positions can be given as plain screen pixels.
    catcher->rectTransform().SetAnchors({0, 0}, {1, 1});
    catcher->SetColor(Color::Clear());  // transparent, yet it catches
    Recorder* rec = Target(catcher);

    Vector2 press{100, 200};
    // The first move is 5 pixels from the press and starts nothing. The second is 30 away, so
    // begin and the first drag both come in that frame. Begin's delta is 130 - 105 = 25, measured
    // from the previous move and not from the press.
    Gesture(press, {{105, 200}, {130, 200}, {130, 260}});
    EXPECT_EQ(g_events, (std::vector<std::string>{"Catcher.down", "Catcher.begin", "Catcher.drag",
                                                  "Catcher.drag", "Catcher.up", "Catcher.end"}))
        << "5 px is under the 10 px threshold; no click after a drag";
    ASSERT_EQ(rec->data.size(), 6u);
    EXPECT_EQ(rec->data[1].position, Vector2(130, 200));
    EXPECT_EQ(rec->data[1].delta, Vector2(25, 0));
    EXPECT_EQ(rec->data[1].pressPosition, press);
    EXPECT_TRUE(rec->data[1].dragging);
    EXPECT_EQ(rec->data[3].delta, Vector2(0, 60));
    EXPECT_EQ(rec->data[5].position, Vector2(130, 260));

    g_events.clear();
    // 4 across and 3 up is a distance of 5, under the threshold, so the gesture stays a click.
    Gesture(press, {{104, 203}});
    EXPECT_EQ(g_events, (std::vector<std::string>{"Catcher.down", "Catcher.up", "Catcher.click"}));
}

TEST_F(UiEventSystemTest, DraggingFromAButtonInsideADraggableReleasesTheButton) {
    GameObject* canvas = MakeCanvas("Canvas");
    Image* list = MakeImage("List", canvas, {0, 0}, {600, 600});
    Recorder* rec = Target(list);
    Image* item = MakeImage("Item", &list->gameObject(), {0, 0}, {200, 100});
    auto* button = item->gameObject().AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });

    // The pointer comes back to the button before the release, so it is the drag that cancels the
    // click, not the place of the release. The button takes the press, so the list logs no down or
    // up; the drag goes past it to the list, the nearest ancestor with drag handlers.
    Gesture(kCenter, {kCenter + Vector2{0, 40}, kCenter});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(g_events, (std::vector<std::string>{"List.begin", "List.drag", "List.drag", "List.end"}));
    (void)rec;
}

TEST_F(UiEventSystemTest, TwoFingersAreTrackedApart) {
    GameObject* canvas = MakeCanvas("Canvas");
    Recorder* left = Target(MakeImage("Left", canvas, {-300, 0}, {300, 300}));
    Recorder* right = Target(MakeImage("Right", canvas, {300, 0}, {300, 300}));
    Vector2 l = kCenter + Vector2{-150, 0}, r = kCenter + Vector2{150, 0};
    // Four inputs from two pointers share one frame and are handled in the order they were queued.
    // Finger 0 moves 50 pixels and becomes a drag, while finger 1 stays put and clicks. Finger 0
    // is never released, which leaves one pressed pointer.
    events->PointerDown(0, l);
    events->PointerDown(1, r);
    events->PointerMove(0, l + Vector2{0, 50});
    events->PointerUp(1, r);
    Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"Left.down", "Right.down", "Left.begin", "Left.drag",
                                                  "Right.up", "Right.click"}));
    EXPECT_EQ(events->PressedPointerCount(), 1);
    (void)left, (void)right;
}

// The current event system is the scene's first active one however many come and go: a second one,
// the first switched off, deactivated or destroyed, and none at all.
TEST_F(UiEventSystemTest, TheCurrentEventSystemIsTheScenesFirstActiveOne) {
    EXPECT_EQ(EventSystem::current(), events);
    EventSystem* second = MakeEventSystem();
    EXPECT_EQ(EventSystem::current(), events);
    events->SetEnabled(false);
    EXPECT_EQ(EventSystem::current(), second);
    // Switching the first one back on returns the role to it: the place in the scene decides, not
    // who was activated last.
    events->SetEnabled(true);
    EXPECT_EQ(EventSystem::current(), events);
    second->gameObject().SetActive(false);
    EXPECT_EQ(EventSystem::current(), events);
    events->gameObject().SetActive(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
    second->gameObject().SetActive(true);
    EXPECT_EQ(EventSystem::current(), second);
    // The current system goes away while the first is still inactive, so a pointer kept to it
    // would dangle. The step lets the destruction take effect before the first is switched on
    // again.
    engine::Destroy(&second->gameObject());
    Step();
    events->gameObject().SetActive(true);
    EXPECT_EQ(EventSystem::current(), events);
}

}  // namespace
