/*
 * Checks a double-ended wait list and the popup manager that works through it one popup at a time.
 * Register puts an entry at the stack or queue end, and an opener routine shows the next one when
 * no popup is shown, opening is allowed and the active panel does not hold it back. After a close
 * the opener looks again one fixed step later and raises AllPopupsClosed if nothing is left. The
 * fixture notes the popups that finish opening and counts that event. A direct Open bypasses the
 * list.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "framework/navigation/stack_queue.h"
#include "framework/routines/coroutine_controller.h"
#include "navigation_fixture.h"

namespace navigation_testing {
namespace {

using engine::LogType;

TEST(StackQueueTest, StackEndTakesLatestFirstQueueEndEarliestFirst) {
    StackQueue<int> list;
    // On an empty list the removing calls give an empty optional and the peek a null pointer, so a
    // caller has to check before dereferencing.
    EXPECT_FALSE(list.Pop().has_value());
    EXPECT_FALSE(list.Dequeue().has_value());
    EXPECT_EQ(list.PeekStack(), nullptr);
    list.Enqueue(1);
    list.Enqueue(2);
    list.Push(3);
    list.Push(4);
    // Push adds at the front and Enqueue at the back, so 1 and 2 enqueued, then 3 and 4 pushed,
    // give 4, 3, 1, 2. Pop and PeekStack work on the front, Dequeue and PeekQueue on the back,
    // which is why they yield 4 and 2.
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{4, 3, 1, 2}));
    EXPECT_EQ(*list.PeekStack(), 4);
    EXPECT_EQ(*list.PeekQueue(), 2);
    EXPECT_TRUE(list.CheckIfExists(1));
    StackQueue<int> copy(std::vector<int>(list.begin(), list.end()));
    EXPECT_EQ(*copy.Pop(), 4);
    EXPECT_EQ(*copy.Dequeue(), 2);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(list.Count(), 4) << "the copy is its own list";
}

/// Remembers the arguments of its restores.
class RestorablePopup : public PopupView {
public:
    BUMPA_COMPONENT(RestorablePopup)
    void Restore(const std::any& info) override {
        // A restore without an argument is recorded as -1. The cast throws if the argument holds a
        // type other than int.
        restoredWith.push_back(info.has_value() ? std::any_cast<int>(info) : -1);
        PopupView::Restore(info);
    }
    std::vector<int> restoredWith;
};

// A manager indexes its views by class, so each popup has its own.
#define NAMED_POPUP(Name)           \
    class Name : public PopupView { \
    public:                         \
        BUMPA_COMPONENT(Name)       \
    };
NAMED_POPUP(PopupA)
NAMED_POPUP(PopupB)
NAMED_POPUP(PopupC)
NAMED_POPUP(PopupD)
#undef NAMED_POPUP

/// A panel that holds popups back until its entrance animations end.
class AnimatedPanel : public PanelView, public IPanelAnimationsHandler {
public:
    BUMPA_COMPONENT(AnimatedPanel)
    bool IsAnimationsFinished() override { return finished; }
    // The flag is set before the event is raised, so a listener that asks IsAnimationsFinished
    // during the raise already gets true.
    void Finish() {
        finished = true;
        AllAnimationsFinished.Raise(false);
    }
    bool finished = false;
};

class PopupQueueTest : public NavigationTest {
protected:
    void SetUp() override {
        NavigationTest::SetUp();
        AddView<PopupA>(popups, "A");
        AddView<PopupB>(popups, "B");
        AddView<PopupC>(popups, "C");
        AddView<PopupD>(popups, "D");
        restorable = AddView<RestorablePopup>(popups, "R");
        AddView<InGamePanel>(panels, "InGamePanel");
        AddView<MainMenuPanel>(panels, "MainMenuPanel");
        // Opened comes only after a popup has grown, so shown lists popups in the order they
        // finished opening, not the order they were registered.
        popups->Opened.Add([this](std::string t) { shown.push_back(t); });
        popups->AllPopupsClosed.Add([this] { ++allClosed; });
        // One frame lets the managers' start step run before a test begins.
        Step();
    }
    // An empty string stands for no active popup.
    std::string Active() const { return popups->ActiveParams ? popups->ActiveParams->ContentType : ""; }
    /// Closes the shown popup at once and lets the next one open and grow.
    void CloseAndSettle() {
        popups->CloseNow();
        // This covers both the fixed step before the opener runs and the growth of the popup it
        // then shows.
        StepSeconds(0.5);
    }

    RestorablePopup* restorable = nullptr;
    std::vector<std::string> shown;
    int allClosed = 0;
};

TEST_F(PopupQueueTest, StackedEntriesOpenBeforeQueuedOnesEachAfterThePreviousCloses) {
    popups->Register("A");
    Step(2);
    EXPECT_EQ(Active(), "A") << "a registration with nothing shown opens within two frames";

    popups->Register("B", NavigationType::Queue);
    popups->Register("C", NavigationType::Queue);
    popups->Register("D", NavigationType::Stack);
    StepSeconds(0.5);
    EXPECT_EQ(Active(), "A") << "one popup at a time";
    EXPECT_TRUE(popups->ExistsInQueue("B"));

    // D was pushed in front, and B and C were enqueued behind it in that order, so taking entries
    // from the front gives D, B, C.
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        CloseAndSettle();
        order.push_back(Active());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"D", "B", "C"}));
    EXPECT_EQ(allClosed, 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "D", "B", "C"}));

    popups->CloseNow();
    EXPECT_EQ(allClosed, 0) << "the opener runs one fixed step after the close";
    StepSeconds(0.1);
    EXPECT_EQ(allClosed, 1);
    EXPECT_TRUE(popups->IsQueueStackEmpty());
}

TEST_F(PopupQueueTest, TheCloseButtonClosesTheShownPopupOnlyOnceItHasGrown) {
    PopupView* a = popups->GetPopupView("A");
    TestButton* close = AddCloseButton(a);
    popups->CloseButtonClicked();
    EXPECT_TRUE(Logged(LogType::Error, "ActivePopupView is NULL!"));

    popups->Register("A");
    Step(2);
    ASSERT_EQ(Active(), "A");
    EXPECT_FALSE(close->gameObject().ActiveSelf()) << "no close button while it grows";
    // A press during the growth is dropped and not remembered: the popup is still open half a
    // second later.
    popups->CloseButtonClicked();
    StepSeconds(0.5);
    EXPECT_EQ(popups->ActiveView.Get(), a) << "a hidden close button closes nothing";

    ASSERT_TRUE(close->gameObject().ActiveSelf());
    close->Click();
    EXPECT_FALSE(close->gameObject().ActiveSelf());
    StepSeconds(0.5);
    EXPECT_EQ(popups->ActiveView.Get(), nullptr);
    EXPECT_FALSE(a->gameObject().ActiveSelf());
}

TEST_F(PopupQueueTest, AHeldBackQueueEntryMovesToTheStackEndAndWaits) {
    popups->ShouldOpenPopup = false;
    // With opening switched off, B is changed from Queue to Stack within the Register call, so
    // these parameters can't be reused as a queue entry without resetting them. C then goes in
    // front of B as the later stack entry and is the first to open.
    auto params = std::make_shared<PopupParams>("B", NavigationType::Queue);
    popups->Register(params);
    EXPECT_EQ(params->NavigationType, NavigationType::Stack) << "the caller's parameters are changed";
    auto forced = std::make_shared<PopupParams>("C", NavigationType::Stack, true);
    popups->Register(forced);
    StepSeconds(0.5);
    EXPECT_EQ(Active(), "") << "held back, forced ones too";

    popups->ShouldOpenPopup = true;
    Step(2);
    EXPECT_EQ(Active(), "C") << "the opener kept polling";
}

TEST_F(PopupQueueTest, ABlackListedPopupWaitsUntilAnotherPanelOpens) {
    // The black list maps a panel type to the popup types that must wait while that panel is
    // active.
    popups->PanelBlackList().Add("InGamePanel", PopupManager::ListContainer({"B"}));
    panels->Open("InGamePanel");
    auto params = std::make_shared<PopupParams>("B", NavigationType::Queue);
    popups->Register(params);
    EXPECT_EQ(params->NavigationType, NavigationType::Stack);
    StepSeconds(1);
    EXPECT_EQ(Active(), "");
    EXPECT_FALSE(KestroCoroutine::CoroutineController::IsCoroutineRunning("PopupManager<OpenFromQueue>"))
        << "the opener rests until a panel opens instead of polling";

    // The new panel opens a fixed step after this call, and its opening wakes the resting opener.
    // The 0.1 s covers both delays.
    panels->ChangePanel("MainMenuPanel");
    StepSeconds(0.1);
    EXPECT_EQ(Active(), "B");
}

TEST_F(PopupQueueTest, AForcedEntryIgnoresTheBlackListButNotAShownPopup) {
    popups->PanelBlackList().Add("InGamePanel", PopupManager::ListContainer({"B"}));
    panels->Open("InGamePanel");
    popups->Register("A");
    Step(2);
    ASSERT_EQ(Active(), "A");

    // Two things bar B here, the shown popup A and the panel's black list. The forced flag, the
    // last argument, lifts only the second.
    popups->Register(std::make_shared<PopupParams>("B", NavigationType::Stack, true));
    StepSeconds(1);
    EXPECT_EQ(Active(), "A") << "never over another popup";
    CloseAndSettle();
    EXPECT_EQ(Active(), "B") << "forced past the panel's black list";
}

TEST_F(PopupQueueTest, ANoDuplicatePopupIsRefusedWhileItWaitsOrShows) {
    popups->NoDuplicateList().List = {"B"};
    int incoming = 0;
    popups->IncomingPopupScreen.Add([&] { ++incoming; });
    popups->Register("A");
    Step(2);
    popups->Register("B");
    popups->Register("B");
    // A raises the count to 1 and the first B to 2, while the second B is discarded before the
    // event. A is accepted again although it is shown, because it is not listed.
    EXPECT_EQ(incoming, 2) << "the duplicate raises nothing";
    EXPECT_TRUE(Logged(LogType::Error, "Same content with type B exists in queue. Discarding..."));
    popups->Register("A");
    EXPECT_EQ(incoming, 3) << "only listed types are checked";

    // Emptying drops the waiting B, so the next registration of it is accepted and makes 4. Once B
    // is shown another one is refused, which shows that the check covers the active popup as well
    // as the waiting ones.
    popups->EmptyQueue();
    popups->Register("B");
    CloseAndSettle();
    ASSERT_EQ(Active(), "B");
    popups->Register("B");
    EXPECT_EQ(incoming, 4) << "refused while shown";
    CloseAndSettle();
    EXPECT_EQ(allClosed, 1);
    popups->Register("B");
    Step(2);
    EXPECT_EQ(Active(), "B") << "accepted again once it has closed";
}

TEST_F(PopupQueueTest, RestoreReopensWithTheOldParametersBeforeQueuedPopups) {
    // A restore needs the parameters of an earlier opening. R is defined but has none yet, so the
    // result is false, whereas an undefined type throws.
    EXPECT_FALSE(popups->Restore("R", 7));
    EXPECT_TRUE(
        Logged(LogType::Error, "ATTEMPTED TO RESTORE A POPUP NEVER OPENED BEFORE! THIS IS NOT ALLOWED!"));
    EXPECT_THROW(popups->Restore("Nope"), std::out_of_range);

    int closedCallbacks = 0;
    auto params = std::make_shared<PopupParams>("R");
    params->CloseCallback = [&](bool) { ++closedCallbacks; };
    popups->Register(params);
    Step(2);
    ASSERT_EQ(Active(), "R");
    popups->Register("A");
    popups->Register("B", NavigationType::Queue);
    popups->CloseNow();
    EXPECT_EQ(closedCallbacks, 1);
    // The restore comes before the opener's next run, one fixed step after the close, so R gets in
    // front of the waiting A and B in time.
    EXPECT_TRUE(popups->Restore("R", 7));
    StepSeconds(0.5);
    EXPECT_EQ(Active(), "R") << "a restore goes to the stack end";
    EXPECT_EQ(popups->ActiveParams, params) << "with the parameters of its last open";
    EXPECT_EQ(restorable->restoredWith, (std::vector<int>{7}));
    popups->CloseNow();
    EXPECT_EQ(closedCallbacks, 2) << "and its callbacks";
    StepSeconds(0.5);
    EXPECT_EQ(Active(), "A");
}

TEST_F(PopupQueueTest, EmptyingTheQueueLeavesTheShownPopupThenAllPopupsClosed) {
    popups->Register("A");
    Step(2);
    popups->Register("B");
    popups->Register("C");
    popups->EmptyQueue();
    EXPECT_EQ(Active(), "A");
    EXPECT_TRUE(popups->IsQueueStackEmpty());
    popups->Close();
    // Close is animated here, unlike CloseNow, so the time covers the shrink and then the opener's
    // step that finds the list empty.
    StepSeconds(0.5);
    EXPECT_EQ(Active(), "");
    EXPECT_EQ(allClosed, 1);
}

TEST_F(PopupQueueTest, PopupsWaitForThePanelsEntranceAnimations) {
    auto* panel = AddView<AnimatedPanel>(panels, "AnimatedPanel");
    panels->Open("AnimatedPanel");
    popups->Register("A");
    // A is on no black list, so it is the panel's unfinished animations alone that hold it back
    // for this whole second.
    StepSeconds(1);
    EXPECT_EQ(Active(), "");
    panel->Finish();
    Step(2);
    EXPECT_EQ(Active(), "A");
}

TEST_F(PopupQueueTest, TheDirectOpenBypassesTheWaitList) {
    popups->Register("A");
    Step(2);
    // Open makes B the active popup without closing A. A stays visible but is no longer the active
    // one, so closing it by name only logs a warning.
    EXPECT_EQ(popups->Open("B"), popups->GetPopupView("B"));
    EXPECT_EQ(Active(), "B");
    EXPECT_TRUE(popups->GetPopupView("A")->gameObject().ActiveSelf()) << "the old popup stays shown";
    popups->Close("A");
    EXPECT_TRUE(Logged(LogType::Warning, "Popup is NOT active: A"));
}

}  // namespace
}  // namespace navigation_testing
