/*
 * Drives overlays through growing, shrinking and closing and checks the manager events, callbacks
 * and active flags that follow, then uses an overlay as the waiting screen of a popup whose
 * content loads over time. Tests advance time with Step and StepSeconds, so that a check falls
 * just before or just after a chosen moment. The popup fixture builds on the overlay one because
 * the loading popup needs LoadingOverlay to be defined. Where both managers are recorded, their
 * events share one list and a tag tells them apart.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "navigation_fixture.h"

namespace navigation_testing {
namespace {

using engine::LogType;

class OverlayNavigationTest : public NavigationTest {
protected:
    void SetUp() override {
        NavigationTest::SetUp();
        loading = AddView<OverlayView>(overlays, "LoadingOverlay");
        noInternet = AddView<NoInternetOverlay>(overlays, "NoInternetOverlay");
    }
    // The second overlay gets its own class because two definitions of one class would clash in
    // the index a manager builds on start.
    class NoInternetOverlay : public OverlayView {
    public:
        BUMPA_COMPONENT(NoInternetOverlay)
    };
    OverlayView* loading = nullptr;
    OverlayView* noInternet = nullptr;
};

TEST_F(OverlayNavigationTest, OneOverlayAtATimeWithItsAnimation) {
    Record(overlays);
    TestButton* close = AddCloseButton(noInternet);
    int closedCallbacks = 0;

    // The scale starts at ClosedScale in the same call, while Opened comes later. The steps of
    // 0.25 s and 0.1 s bracket the 0.3 s of growth: no Opened at 0.25 s, Opened by 0.35 s.
    ASSERT_EQ(Nav::Overlay()->Open("NoInternetOverlay"), noInternet);
    EXPECT_FLOAT_EQ(noInternet->transform().LocalScale().x, OverlayView::ClosedScale);
    EXPECT_FALSE(close->gameObject().ActiveSelf()) << "no close button while it grows";
    StepSeconds(0.25);
    EXPECT_EQ(events, (std::vector<std::string>{"Opening:NoInternetOverlay"}));
    StepSeconds(0.1);
    EXPECT_EQ(events.back(), "Opened:NoInternetOverlay") << "opened after 0.3 s";
    EXPECT_FLOAT_EQ(noInternet->transform().LocalScale().x, 1.0f);
    EXPECT_TRUE(close->gameObject().ActiveSelf());

    // Opening by type name does not replace an active overlay: it returns null, logs an error and
    // leaves the active view as it was.
    EXPECT_EQ(overlays->Open("LoadingOverlay"), nullptr);
    EXPECT_TRUE(Logged(LogType::Error,
                       "Can NOT open LoadingOverlay overlay because NoInternetOverlay is ALREADY active!"));
    EXPECT_EQ(overlays->ActiveOverlayView(), noInternet);

    noInternet->CloseCallback = [&](bool) { ++closedCallbacks; };
    close->Click();
    EXPECT_FALSE(close->gameObject().ActiveSelf());
    StepSeconds(0.15);
    EXPECT_TRUE(noInternet->gameObject().ActiveSelf()) << "still shrinking";
    StepSeconds(0.1);
    EXPECT_FALSE(noInternet->gameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(noInternet->transform().LocalScale().x, OverlayView::ClosedScale);
    EXPECT_EQ(events.back(), "Closed:NoInternetOverlay");
    EXPECT_EQ(closedCallbacks, 1);
    EXPECT_EQ(overlays->PreviousOverlayView.Get(), noInternet);
    close->Click();
    EXPECT_EQ(closedCallbacks, 1) << "a hidden close button no longer closes";

    events.clear();
    // With animation off, Opening and Opened are both raised before Open returns, so a listener
    // added after the call would miss them.
    overlays->Open(std::make_shared<LoadingOverlayParams>(false));
    EXPECT_EQ(events, (std::vector<std::string>{"Opening:LoadingOverlay", "Opened:LoadingOverlay"}))
        << "without animation opened in the same call";
    EXPECT_EQ(overlays->Open(std::make_shared<OverlayParams>("NoInternetOverlay", false, true, false)),
              noInternet)
        << "the parameter form does not check for an active overlay";
    // No time is stepped after this Close: with the flags given above the view is gone when the
    // call returns, unlike the shrinking close earlier in the test.
    overlays->Close();
    EXPECT_EQ(overlays->ActiveView.Get(), nullptr);
    EXPECT_FALSE(noInternet->gameObject().ActiveSelf());

    overlays->CloseButtonClicked();
    EXPECT_TRUE(Logged(LogType::Error, "ActivePopupView is NULL!"));
}

TEST_F(OverlayNavigationTest, CloseAndDoRunsTheLastActionOneFixedStepAfterTheClose) {
    std::vector<std::string> ran;
    overlays->CloseAndDo([&] { ran.push_back("idle"); });
    EXPECT_EQ(ran, std::vector<std::string>{"idle"}) << "no active view: at once";

    overlays->Open("LoadingOverlay");
    StepSeconds(0.4);
    // Both actions are given during the same close, and the second replaces the first, so a caller
    // cannot count on an action once another has been handed in.
    overlays->CloseAndDo([&] { ran.push_back("first"); });
    overlays->CloseAndDo([&] { ran.push_back("second"); });
    StepSeconds(0.2);
    ASSERT_EQ(overlays->ActiveView.Get(), nullptr);
    // The one entry is still "idle". The pending action needs a further fixed step, which Step(2)
    // covers, and the five frames after that show that it does not run again.
    EXPECT_EQ(ran.size(), 1u) << "not inside the close";
    Step(2);
    EXPECT_EQ(ran, (std::vector<std::string>{"idle", "second"}));
    Step(5);
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(OverlayNavigationTest, LookupErrors) {
    // A popup view defined in the overlay manager is an entry that exists but has the wrong kind,
    // so its lookup fails with bad_cast where an unknown type gives out_of_range.
    AddView<TestPopup>(overlays, "Popup");
    EXPECT_EQ(overlays->GetOverlayView("LoadingOverlay"), loading);
    EXPECT_THROW(overlays->GetOverlayView("Nope"), std::out_of_range);
    EXPECT_THROW(overlays->GetOverlayView("Popup"), std::bad_cast);
    // Open treats the same unknown type more mildly than GetOverlayView: it logs an error and
    // returns null instead of throwing.
    EXPECT_EQ(overlays->Open("Nope"), nullptr);
    EXPECT_TRUE(Logged(LogType::Error, "Content Definition could NOT be found!"));
    EXPECT_THROW(popups->GetPopupView("Nope"), std::out_of_range);
}

class AsyncPopupTest : public OverlayNavigationTest {
protected:
    void SetUp() override {
        OverlayNavigationTest::SetUp();
        slow = AddView<SlowPopup>(popups, "SlowPopup");
        AddCloseButton(slow);
    }
    /// What the popup manager does with one entry.
    bool OpenAsync(const std::shared_ptr<PopupParams>& params) {
        // These two calls go round the wait list, so loading starts within the call and no opener
        // delay mixes into the timings below.
        popups->Initialize(params);
        return slow->OpenPopup(params);
    }
    SlowPopup* slow = nullptr;
};

TEST_F(AsyncPopupTest, ContentLoadsBehindTheLoadingOverlayThenThePopupShows) {
    Record(popups, "popup ");
    auto params = std::make_shared<PopupParams>("SlowPopup");
    // Plain PopupParams are replaced by parameters of the view's own, with a wait time of -1 for
    // no limit and without this callback. The AsyncPopupParams in the next test are kept as the
    // same object, callback included.
    params->CloseCallback = [](bool) { ADD_FAILURE() << "plain parameters lose their callbacks"; };
    ASSERT_TRUE(OpenAsync(params));
    EXPECT_EQ(overlays->ActiveOverlayView(), loading);
    EXPECT_TRUE(loading->gameObject().ActiveSelf());
    EXPECT_FALSE(slow->gameObject().ActiveSelf()) << "not shown while its content loads";
    ASSERT_NE(slow->PopupParams, nullptr);
    EXPECT_EQ(slow->PopupParams->WaitTimeInSeconds, -1);

    StepSeconds(20);
    EXPECT_EQ(overlays->ActiveOverlayView(), loading) << "no time limit";
    slow->CloseButtonClicked();
    EXPECT_EQ(popups->ActiveView.Get(), slow) << "the close button works only once it has opened";

    slow->ready = true;
    Step(2);
    EXPECT_EQ(overlays->ActiveView.Get(), nullptr);
    EXPECT_FALSE(loading->gameObject().ActiveSelf());
    EXPECT_TRUE(slow->gameObject().ActiveSelf());
    // Growth begins only once the content has arrived, so Opened needs this further time after the
    // popup has become visible.
    StepSeconds(0.35);
    EXPECT_EQ(events.back(), "popup Opened:SlowPopup");
    EXPECT_FLOAT_EQ(slow->transform().LocalScale().x, 1.0f);

    static_cast<TestButton*>(slow->CloseButton.Get())->Click();
    StepSeconds(0.25);
    EXPECT_FALSE(slow->gameObject().ActiveSelf());
    EXPECT_EQ(events.back(), "popup Closed:SlowPopup");
}

TEST_F(AsyncPopupTest, AContentThatNeverArrivesIsGivenUpWithItsOverlay) {
    Record(popups, "popup ");
    Record(overlays, "overlay ");
    bool closed = false;
    auto params = std::make_shared<AsyncPopupParams>("SlowPopup", 3);
    params->CloseCallback = [&](bool) { closed = true; };
    ASSERT_TRUE(OpenAsync(params));
    EXPECT_EQ(slow->PopupParams, params);

    // With a limit of 3 s, 2.95 s is just short of it, and 2.95 + 0.17 = 3.12 s is just past the
    // 3.1 s by which the wait has to end.
    StepSeconds(2.95);
    EXPECT_EQ(overlays->ActiveOverlayView(), loading);
    StepSeconds(0.17);
    EXPECT_TRUE(Logged(LogType::Log, "[AsyncPopupView] : Waiting timer has finished. Closing popup!"));
    EXPECT_EQ(overlays->ActiveView.Get(), nullptr) << "closed between 3 and 3.1 s, with the loading overlay";
    // The popup's own close still has to run after the loading overlay has gone, hence this step
    // before the callback and the active view are checked.
    StepSeconds(0.25);
    EXPECT_TRUE(closed);
    EXPECT_EQ(popups->ActiveView.Get(), nullptr);
    EXPECT_FALSE(slow->gameObject().ActiveSelf());
    EXPECT_EQ(std::count(events.begin(), events.end(), "popup Opened:SlowPopup"), 0);

    slow->ready = true;
    Step(3);
    EXPECT_FALSE(slow->gameObject().ActiveSelf()) << "its stopped content routine shows nothing";
}

}  // namespace
}  // namespace navigation_testing
