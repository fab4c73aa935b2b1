/*
 * Checks how the tutorial controller shows one hint at a time and ends it on the matching input. A
 * hint is registered under its type, Play switches its object on and keeps a completion, and a
 * raised input event or a stop ends the hint. Completions are checked only after a frame has
 * passed, so a Step belongs between the event and the check.
 */
#include <gtest/gtest.h>

#include "engine/ui/text.h"
#include "game/input/input_controller.h"
#include "game/input/tutorial_controller.h"
#include "support/runtime_fixture.h"

using namespace Game::Scripts::Controllers;
using namespace Game::Scripts::Tutorials;
using engine::LogType;
using engine::Vector3;

namespace {

class TutorialTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The tests raise InputController's static events themselves, in place of real touches.
        engine::GameObject::Create("Input")->AddComponent<InputController>();
        controller = engine::GameObject::Create("Tutorials")->AddComponent<TutorialController>();
        tap = MakeHint<TapTutorial>("Tap");
        drag = MakeHint<DragTutorial>("Drag");
        controller->Tutorials()[TutorialType::Tap] = tap;
        controller->Tutorials()[TutorialType::Drag] = drag;
        Step();
    }
    template <class T>
    T* MakeHint(const char* name) {
        auto* o = engine::GameObject::Create(name);
        auto* hint = o->AddComponent<T>();
        hint->HandImage =
            engine::GameObject::Create("Hand", &o->transform())->AddComponent<engine::RectTransform>();
        auto* label = engine::GameObject::Create("Text", &o->transform())->AddComponent<engine::Text>();
        label->SetText("old text");
        hint->Text = label;
        o->SetActive(false);
        return hint;
    }
    // The counter is captured by reference and must outlive the hint that holds the returned
    // function.
    std::function<void()> Count(int& n) {
        return [&n] { ++n; };
    }

    TutorialController* controller = nullptr;
    TapTutorial* tap = nullptr;
    DragTutorial* drag = nullptr;
};

TEST_F(TutorialTest, OneHintAtATime) {
    int first = 0, second = 0;
    controller->Play(TutorialType::Tap, Count(first), "Tap!", 1);
    controller->Play(TutorialType::Drag, Count(second), "Drag", 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "There is a tutorial which is currently running!"));
    EXPECT_FALSE(drag->gameObject().ActiveSelf()) << "the second hint is not shown";
    InputController::PointerDown.Raise(engine::Vector2{1, 1});
    Step(2);
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(tap->gameObject().ActiveSelf());
    Step(10);
    EXPECT_EQ(second, 0) << "the refused hint's completion never runs";
}

TEST_F(TutorialTest, StoppingAndMissingHints) {
    controller->StopActiveTutorial();
    EXPECT_TRUE(log.Contains(LogType::Warning, "There is not an active tutorial!"));

    // SetUp registers only Tap and Drag, so Hold has no hint and its completion must not run.
    controller->Play(
        TutorialType::Hold, [] { FAIL(); }, "Hold", 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "There is not a tutorial with type: Hold"));

    int done = 0;
    controller->Play(TutorialType::Tap, Count(done), "", 1);
    EXPECT_EQ(tap->Text->GetText(), "old text") << "an empty text keeps the label's";
    EXPECT_TRUE(tap->gameObject().ActiveSelf());
    controller->StopActiveTutorial();
    // A stopped hint still runs its completion, seen here once the frame has passed.
    Step();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(controller->IsActive());
}

TEST_F(TutorialTest, TheTapHandPulsesAtTheSpeedAsked) {
    controller->Play(TutorialType::Tap, {}, "Tap", 2);  // half-cycles of 0.6 s / 2
    engine::Transform& hand = tap->HandImage->transform();
    // At speed 2 a half-cycle takes 0.3 s: the hand shrinks to 0.8 in the first and is back at 1
    // after the second.
    StepSeconds(0.3);
    EXPECT_NEAR(hand.LocalScale().x, 0.8f, 0.02f);
    StepSeconds(0.3);
    EXPECT_NEAR(hand.LocalScale().x, 1.0f, 0.02f);
    InputController::PointerDown.Raise(engine::Vector2{1, 1});
    // Checked without a Step, so the scale has to be reset within the press event itself.
    EXPECT_EQ(hand.LocalScale(), Vector3::One()) << "the hand rests again";
}

TEST_F(TutorialTest, TheDragHintWaitsForARealDrag) {
    int done = 0;
    controller->Play(TutorialType::Drag, Count(done), "Drag To Move", 1);
    EXPECT_EQ(drag->Text->GetText(), "Drag To Move");
    InputController::PointerDown.Raise(engine::Vector2{5, 5});
    Step(3);
    EXPECT_EQ(done, 0) << "a press alone is no drag";
    InputController::DragBegin.Raise(Vector3{5, 5, 0});
    Step();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(drag->gameObject().ActiveSelf());
    // The hint has already ended, so a second drag must find no listener that would run the
    // completion again.
    InputController::DragBegin.Raise(Vector3{5, 5, 0});
    Step();
    EXPECT_EQ(done, 1) << "completes once";
}

}  // namespace
