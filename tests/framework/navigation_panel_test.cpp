/*
 * Checks how panels are opened, changed and closed, how their definitions are stored and looked
 * up, and how a back press passes through popups and panels to quitting. A change closes the
 * active panel within the call and opens the next one a fixed step later, so no panel is active in
 * between. Opened reaches the manager only when a view reports it, so a plain open records just
 * Opening. The back button tests add a popup to the panels, and the last test builds a manager of
 * its own in order to destroy it.
 */
#include <gtest/gtest.h>

#include "engine/platform/input.h"

#include <stdexcept>

#include "navigation_fixture.h"

namespace navigation_testing {
namespace {

using engine::LogType;

class PanelNavigationTest : public NavigationTest {};

TEST_F(PanelNavigationTest, OpenChangeAndCloseWithCallbacksAndParameters) {
    PanelView* loading = AddView<LoadingPanel>(panels, "LoadingPanel");
    PanelView* inGame = AddView<InGamePanel>(panels, "InGamePanel");
    ASSERT_EQ(Nav::Panel(), panels);
    Record(panels);
    std::vector<std::string> callbacks;
    // This listens to the view's own Opening event, which is separate from the manager's events
    // recorded above.
    loading->Opening.Add([&] { callbacks.push_back("loading opening"); });

    auto params = std::make_shared<PanelParams>("LoadingPanel");
    params->CloseCallback = [&](bool ok) {
        callbacks.push_back(std::string("loading closed ") + (ok ? "ok" : "failed"));
    };
    EXPECT_EQ(panels->Open(params), loading);
    EXPECT_TRUE(loading->gameObject().ActiveSelf());
    EXPECT_EQ(panels->ActivePanelView(), loading);
    // Parameters gives back the very object passed to Open, while GetParameters makes a new one
    // with the same content, so assigning a field of that copy does not reach the open panel.
    EXPECT_EQ(loading->Parameters(), params);
    EXPECT_NE(loading->GetParameters(), params) << "a copy";
    EXPECT_EQ(loading->GetParameters()->ContentType, "LoadingPanel");
    EXPECT_TRUE(panels->CompareActiveContentType("LoadingPanel"));

    EXPECT_EQ(panels->Open("InGamePanel"), nullptr);
    EXPECT_TRUE(Logged(LogType::Error,
                       "[PanelManager] : LoadingPanel is ALREADY opened. Close it or use ChangePanel"));
    EXPECT_TRUE(panels->CompareActiveContentType("LoadingPanel"));

    // Clearing first lets the empty list prove that changing to the active panel raises nothing,
    // even over three frames in which a delayed open could have run.
    events.clear();
    panels->ChangePanel("LoadingPanel");
    Step(3);
    EXPECT_TRUE(events.empty()) << "the panel already shown is neither closed nor reopened";

    // The close hands IsSuccess to the CloseCallback as its argument, so it has to be set before
    // the panel is changed.
    loading->IsSuccess = true;
    panels->ChangePanel("InGamePanel");
    EXPECT_FALSE(loading->gameObject().ActiveSelf());
    EXPECT_EQ(panels->ActiveView.Get(), nullptr) << "between the close and the open no panel is active";
    EXPECT_EQ(panels->PreviousPanelView.Get(), loading);
    Step();  // less than one fixed step of real time
    EXPECT_FALSE(inGame->gameObject().ActiveSelf());
    // The second frame takes the elapsed time past one fixed step, so the delayed open runs now
    // and not in the frame before.
    Step();
    EXPECT_TRUE(inGame->gameObject().ActiveSelf());
    EXPECT_EQ(panels->ActivePanelView(), inGame);
    EXPECT_EQ(callbacks, (std::vector<std::string>{"loading opening", "loading closed ok"}))
        << "the view reports its own result to its callback";
    // Opening is the last event because nothing calls OnOpened on this panel.
    EXPECT_EQ(events, (std::vector<std::string>{"Closing:LoadingPanel", "Closed:LoadingPanel",
                                                "Opening:InGamePanel"}));

    panels->Close();
    EXPECT_EQ(panels->ActiveView.Get(), nullptr);
    EXPECT_FALSE(inGame->gameObject().ActiveSelf());
    panels->ChangePanel("LoadingPanel");
    EXPECT_EQ(panels->ActivePanelView(), loading) << "with no panel active the change opens at once";
    // The first opening's parameters had set this callback. The latest opening, by name, brings
    // none, so the old one must not linger and fire for it.
    EXPECT_FALSE(loading->CloseCallback) << "callbacks come from each opening's parameters";
}

TEST_F(PanelNavigationTest, AViewThatReportsOpenedReachesTheManagerOnceAndCallsBack) {
    PanelView* panel = AddView<InGamePanel>(panels, "InGamePanel");
    Record(panels);
    int opened = 0;
    // Round 0 closes without reporting Opened and round 1 reports once. A handler left attached by
    // round 0 would make that single report count twice, so both totals of 1 show that closing
    // detaches it.
    for (int round = 0; round < 2; ++round) {
        auto params = std::make_shared<PanelParams>("InGamePanel");
        params->OpenCallback = [&] { ++opened; };
        panels->Open(params);
        if (round == 1) panel->OnOpened();  // a panel reports Opened only when it wants to
        panels->Close();
    }
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Opened:InGamePanel"), 1)
        << "the silent first opening left no second handler behind";
    // The view is set up repeatedly here with no close in between. Each setup has to replace the
    // earlier handler: the one report below takes the count from 1 to 2, and stacked handlers
    // would push it higher.
    panels->Open("InGamePanel");
    panels->Open(std::make_shared<PanelParams>("InGamePanel"));
    EXPECT_EQ(panels->Initialize(std::make_shared<PanelParams>("InGamePanel")), panel) << "initialized twice";
    panel->OnOpened();
    EXPECT_EQ(std::count(events.begin(), events.end(), "Opened:InGamePanel"), 2);
    panels->Close();
    EXPECT_TRUE(Logged(LogType::Log, "[ContentManagerBase] : Content Opened: InGamePanel"));
    panel->OnOpened();
    EXPECT_EQ(std::count(events.begin(), events.end(), "Opened:InGamePanel"), 2)
        << "closed views no longer report";
}

TEST_F(PanelNavigationTest, DefinitionErrors) {
    AddView<LoadingPanel>(panels, "LoadingPanel");
    // This entry is defined but is no panel. GetPanelView returns null for it, where an undefined
    // type throws, and Open refuses it without activating its object.
    OverlayView* wrongKind = AddView<OverlayView>(panels, "Overlay");

    // The exception is caught by hand so that its text can be compared. ADD_FAILURE covers the
    // case where nothing is thrown.
    try {
        panels->GetPanelView("Nope");
        ADD_FAILURE() << "an undefined panel is a misuse";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Content type Nope is not defined as a panel!");
    }
    EXPECT_EQ(panels->GetPanelView("Overlay"), nullptr);

    EXPECT_EQ(panels->Open("Nope"), nullptr);
    EXPECT_TRUE(Logged(LogType::Error, "[ContentManagerBase] : Content Definition could NOT be found!"));
    EXPECT_EQ(panels->Initialize(nullptr), nullptr);
    EXPECT_TRUE(Logged(LogType::Error, "Content Params could NOT be found!"));
    EXPECT_EQ(panels->Open("Overlay"), nullptr);
    EXPECT_FALSE(wrongKind->gameObject().ActiveSelf());
    EXPECT_EQ(panels->ActiveView.Get(), nullptr)
        << "a definition of another kind is refused before it becomes active";

    // Type names have to be unique within one variation only. A second LoadingPanel in Default is
    // rejected and the first stays, while the same name under Night is accepted and creates that
    // variation.
    panels->AddDefinition("LoadingPanel", wrongKind, "Default");
    EXPECT_TRUE(Logged(LogType::Error, "LoadingPanel alreadys EXISTS in definitions!"));
    EXPECT_EQ(panels->GetPanelView("LoadingPanel")->ContentType, "LoadingPanel");
    panels->AddDefinition("LoadingPanel", wrongKind, "Night");
    EXPECT_TRUE(Logged(LogType::Warning, "Variation Night does not exist. Adding new."));
    EXPECT_TRUE(panels->Variations["Night"].ContainsKey("LoadingPanel"));

    // Definitions reads the Default variation here, so it throws once that is removed even though
    // Night still exists.
    panels->Variations.Remove("Default");
    EXPECT_THROW(panels->Definitions(), std::out_of_range);
}

TEST_F(PanelNavigationTest, TheStartStepIndexesViewsByClass) {
    PanelView* loading = AddView<LoadingPanel>(panels, "LoadingPanel");
    TestPopup* popup = AddView<TestPopup>(panels, "Popup");
    // The index by class is filled by the start step and not by AddDefinition, so nothing is found
    // by class before the first frame.
    EXPECT_EQ(panels->GetDefinition<LoadingPanel>(), nullptr) << "not started yet";
    Step();
    EXPECT_EQ(panels->GetDefinition<LoadingPanel>(), loading);
    EXPECT_EQ(panels->GetDefinition<PanelView>(), nullptr) << "by the exact class";
    EXPECT_EQ(panels->GetDefinition<TestPopup>(), popup);
    EXPECT_EQ(panels->GetDefinition<OverlayView>(), nullptr);

    // The clash is one of class and not of name: LoadingPanel2 is a new type name, but its class
    // is already indexed. Start is called by hand because the frame above has already run it once.
    AddView<LoadingPanel>(panels, "LoadingPanel2");
    EXPECT_THROW(panels->Start(), std::invalid_argument) << "two views of one class";
}

TEST_F(PanelNavigationTest, DefinitionsAreConfiguredInTheSceneData) {
    PanelView* loading = AddView<LoadingPanel>(panels, "LoadingPanel");
    nlohmann::json stored;
    engine::Archive out(stored, nullptr);
    panels->Configure(out);
    // The nested table is stored as parallel lists of keys and values: the outer key is the
    // variation, and the value at the same index holds the type names.
    EXPECT_EQ(stored["Variations"]["m_keys"], nlohmann::json::array({"Default"}));
    EXPECT_EQ(stored["Variations"]["m_values"][0]["m_keys"], nlohmann::json::array({"LoadingPanel"}));

    // The copy includes the child views, and references within the tree have to follow into it. A
    // table still pointing at the original view would make the copied manager open a panel of the
    // other UI.
    engine::GameObject* copy = engine::Instantiate(*ui);
    auto* copiedPanels = copy->GetComponent<PanelManager>();
    ASSERT_NE(copiedPanels, nullptr);
    PanelView* copiedView = copiedPanels->GetPanelView("LoadingPanel");
    ASSERT_NE(copiedView, nullptr);
    EXPECT_NE(copiedView, loading) << "the copy's table points at the copy's view";
    EXPECT_TRUE(copiedView->transform().IsChildOf(&copy->transform()));
}

class BackButtonTest : public NavigationTest {
protected:
    void SetUp() override {
        NavigationTest::SetUp();
        mainMenu = AddView<MainMenuPanel>(panels, "MainMenuPanel");
        inGame = AddView<InGamePanel>(panels, "InGamePanel");
        popup = AddView<TestPopup>(popups, "UpdateRequiredPopup");
        AddCloseButton(popup);
    }
    PanelView* mainMenu = nullptr;
    PanelView* inGame = nullptr;
    TestPopup* popup = nullptr;
};

TEST_F(BackButtonTest, ClosesAPopupAndReturnsToTheMainMenuInOnePress) {
    panels->Open("InGamePanel");
    popups->Open("UpdateRequiredPopup");
    // Half a second lets the popup finish growing, so the press meets a fully open popup.
    StepSeconds(0.5);
    ASSERT_EQ(popups->ActivePopupView(), popup);

    Nav::OnBackButton();
    EXPECT_FALSE(inGame->gameObject().ActiveSelf()) << "the panel change began in the same press";
    StepSeconds(0.3);
    EXPECT_EQ(popups->ActiveView.Get(), nullptr);
    EXPECT_FALSE(popup->gameObject().ActiveSelf());
    EXPECT_EQ(panels->ActivePanelView(), mainMenu);
    EXPECT_FALSE(runtime->QuitRequested());
}

TEST_F(BackButtonTest, TwoPressesWithinASecondOnTheMainMenuQuit) {
    panels->Open("MainMenuPanel");
    Step();
    // This press arms quitting. The next comes 1.5 s later, outside the one-second window, and
    // counts as a new first press; the third follows 0.5 s after it and quits. The presses
    // alternate between the platform event and the static call, so both routes have to share one
    // timer.
    engine::Input::BackPressed.Raise();  // the platform's back button reaches the scene's Nav
    StepSeconds(1.5);
    Nav::OnBackButton();
    EXPECT_FALSE(runtime->QuitRequested()) << "1.5 s apart only re-arms";
    StepSeconds(0.5);
    engine::Input::BackPressed.Raise();
    EXPECT_TRUE(runtime->QuitRequested()) << "0.5 s after the re-arming press";
    EXPECT_EQ(panels->ActivePanelView(), mainMenu);
}

TEST_F(BackButtonTest, WithoutAPanelOrAMainMenuTheShownPanelStays) {
    // MainMenuPanel is defined but no panel is active, and the press must not open it.
    Nav::OnBackButton();
    EXPECT_EQ(panels->ActiveView.Get(), nullptr);

    panels->Variations["Default"].Remove("MainMenuPanel");
    panels->Open("InGamePanel");
    Nav::OnBackButton();
    Step(3);
    EXPECT_EQ(panels->ActivePanelView(), inGame) << "an undefined main menu would leave no panel";
    Nav::OnBackButton();
    EXPECT_TRUE(runtime->QuitRequested()) << "the top panel stands for the main menu";
}

}  // namespace
}  // namespace navigation_testing

namespace navigation_testing {
namespace {

TEST_F(PanelNavigationTest, ViewsThatOutliveTheirManagerNoLongerCallIt) {
    engine::GameObject* other = engine::GameObject::Create("OtherUI");
    auto* manager = other->AddComponent<PanelManager>();
    // The view stands outside the manager's object, so destroying OtherUI leaves it alive and any
    // handler the manager had attached would outlive its target.
    engine::GameObject* viewObject = engine::GameObject::Create("Loose");
    viewObject->SetActive(false);
    auto* view = viewObject->AddComponent<LoadingPanel>();
    manager->AddDefinition("LoadingPanel", view, "Default");
    manager->Open("LoadingPanel");
    engine::Destroy(other);
    Step();
    view->OnOpened();  // would reach the destroyed manager (caught by the address sanitizer)
    // Closing has to work without a manager too: the view still hides its own object.
    view->ClosePanel();
    EXPECT_FALSE(viewObject->ActiveSelf());
}

}  // namespace
}  // namespace navigation_testing
