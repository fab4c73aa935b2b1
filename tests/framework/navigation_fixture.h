#pragma once
// A user interface with the three managers and the facade on one object, and views as inactive
// children, defined in the managers' "Default" variation.
#include <string>
#include <vector>

#include "engine/scene/game_object.h"
#include "framework/navigation/async_popup_view.h"
#include "framework/navigation/nav.h"
#include "framework/utils/kes_log.h"
#include "support/runtime_fixture.h"

namespace navigation_testing {

using namespace KestroNavigation;
using namespace KestroNavigation::Models;

class TestButton : public NavigationButton {
public:
    BUMPA_COMPONENT(TestButton)
    engine::Event<>& OnClick() override { return clicked; }
    void Click() { clicked.Raise(); }
    engine::Event<> clicked;
};

// A manager indexes its views by class, so each panel of a scene has its own.
class LoadingPanel : public PanelView {
public:
    BUMPA_COMPONENT(LoadingPanel)
};
class InGamePanel : public PanelView {
public:
    BUMPA_COMPONENT(InGamePanel)
};
class MainMenuPanel : public PanelView {
public:
    BUMPA_COMPONENT(MainMenuPanel)
};

class TestPopup : public PopupView {
public:
    BUMPA_COMPONENT(TestPopup)
};

/// Its content is ready when the test says so.
class SlowPopup : public AsyncPopupView {
public:
    BUMPA_COMPONENT(SlowPopup)
    bool ready = false;
    engine::Routine InitializeContent() override {
        co_yield engine::WaitUntil{[this] { return ready; }};
    }
};

class NavigationTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        KestroLog::KesLog::IsDebugModeOn = true;
        ui = engine::GameObject::Create("UI");
        panels = ui->AddComponent<PanelManager>();
        overlays = ui->AddComponent<OverlayManager>();
        popups = ui->AddComponent<PopupManager>();
        ui->AddComponent<Nav>();
    }
    void TearDown() override {
        KestroLog::KesLog::IsDebugModeOn = false;
        RuntimeTest::TearDown();
    }

    template <class V>
    V* AddView(ContentManagerBase* manager, const std::string& contentType) {
        engine::GameObject* o = engine::GameObject::Create(contentType, &ui->transform());
        o->SetActive(false);
        V* view = o->AddComponent<V>();
        view->ContentType = contentType;
        manager->AddDefinition(contentType, view, "Default");
        return view;
    }
    /// Gives a popup or overlay a close button on a child object.
    template <class V>
    TestButton* AddCloseButton(V* view) {
        engine::GameObject* b = engine::GameObject::Create("Close", &view->transform());
        view->CloseButton = b->AddComponent<TestButton>();
        return static_cast<TestButton*>(view->CloseButton.Get());
    }
    bool Logged(engine::LogType type, const std::string& text) const { return log.Contains(type, text); }
    /// Records a manager's events as "Event:type".
    void Record(ContentManagerBase* m, const std::string& tag = "") {
        m->Opening.Add([this, tag](std::string t) { events.push_back(tag + "Opening:" + t); });
        m->Opened.Add([this, tag](std::string t) { events.push_back(tag + "Opened:" + t); });
        m->Closing.Add([this, tag](std::string t) { events.push_back(tag + "Closing:" + t); });
        m->Closed.Add([this, tag](std::string t) { events.push_back(tag + "Closed:" + t); });
    }

    engine::GameObject* ui = nullptr;
    PanelManager* panels = nullptr;
    OverlayManager* overlays = nullptr;
    PopupManager* popups = nullptr;
    std::vector<std::string> events;
};

}  // namespace navigation_testing
