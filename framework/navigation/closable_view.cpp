/*
 * Shows or hides a view's close button and turns a press on it into a request to the view's
 * manager. PassClick goes through the virtual CloseButtonClicked, so a view that overrides it also
 * handles presses handed over by a manager.
 */
#include "framework/navigation/closable_view.h"

namespace KestroNavigation::Models {

void ClosableView::SetCloseButtonVisibility(bool willBeOpened) {
    NavigationButton* button = CloseButton.Get();
    if (!button) return;
    for (auto& e : _closeButtonElements)
        if (engine::GameObject* o = e.Get()) o->SetActive(willBeOpened);
    button->gameObject().SetActive(willBeOpened);
    // Removed first so that a repeated show cannot click twice.
    button->OnClick().Remove(this, &ClosableView::CloseButtonClicked);
    if (willBeOpened) button->OnClick().Add(this, &ClosableView::CloseButtonClicked);
}

void ClosableView::CloseButtonClicked() {
    NavigationButton* button = CloseButton.Get();
    // Checked here as well because PassClick can deliver a press while the view's own button is
    // hidden.
    if (!button || !button->gameObject().ActiveInHierarchy()) return;
    CloseThroughManager();
}

void ClosableView::PassClick(ClosableView* activeView, const KestroLog::KesLog& log) {
    if (!activeView) {
        log.Error("ActivePopupView is NULL!");
        return;
    }
    activeView->CloseButtonClicked();
}

}  // namespace KestroNavigation::Models
