#include "framework/navigation/nav.h"

#include "engine/core/process_state.h"
#include "engine/platform/input.h"
#include "engine/runtime/runtime.h"

namespace KestroNavigation {

namespace {
const bool g_resetRegistered = engine::ProcessState::Register(&Nav::ResetState);
}

void Nav::ResetState() {
    (void)g_resetRegistered;
    _lastQuitRequested = -std::numeric_limits<double>::infinity();
    _popup.Reset();
    _panel.Reset();
    _overlay.Reset();
}

void Nav::Awake() {
    // A new navigation (a new scene or process run) starts with no back press to pair with.
    _lastQuitRequested = -std::numeric_limits<double>::infinity();
    backButton_ = engine::Input::BackPressed.Add([] { OnBackButton(); });
}

void Nav::OnDestroy() {
    engine::Input::BackPressed.Remove(backButton_);
}

namespace {

template <class T>
T* Cached(engine::Ref<T>& cache) {
    if (T* live = cache.Get()) return live;
    T* found = engine::Runtime::Exists() ? engine::Runtime::Current().scene().FindFirstActive<T>() : nullptr;
    cache = found;
    return found;
}

}  // namespace

PanelManager* Nav::Panel() {
    return Cached(_panel);
}
PopupManager* Nav::Popup() {
    return Cached(_popup);
}
OverlayManager* Nav::Overlay() {
    return Cached(_overlay);
}

void Nav::HandleEscapeButton() {
    if (KestroNavigation::PopupManager* popup = Popup())
        if (Models::PopupView* view = popup->ActivePopupView(); view && view->CloseButton.IsAlive())
            popup->Close();

    KestroNavigation::PanelManager* panel = Panel();
    if (!panel || !panel->ActiveView.IsAlive()) return;

    const std::string mainMenu = Models::CommonContentTypes::MainMenuPanel;
    // A game without a main menu keeps its panel: changing to an undefined panel would close it and open
    // nothing. Its top panel then stands for the main menu.
    bool hasMainMenu = panel->Definitions().ContainsKey(mainMenu);
    if (hasMainMenu && !panel->CompareActiveContentType(mainMenu)) {
        panel->ChangePanel(mainMenu);
        return;
    }

    double now = engine::Runtime::Current().clock().RealtimeSinceStartup();
    double sinceLast = now - _lastQuitRequested;
    // A clock that went back (a new runtime) re-arms instead of quitting.
    if (sinceLast >= 0 && sinceLast < 1.0)
        engine::Runtime::Current().RequestQuit();
    else
        _lastQuitRequested = now;
}

}  // namespace KestroNavigation
