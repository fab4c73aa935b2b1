/*
 * Popups open and restore through the same steps, hide the close button, grow, then report opened
 * and show the button, while closing reports closed only after the object is deactivated, whether
 * at the end of the shrink or at once.
 */
#include "framework/navigation/popup_view.h"

#include "framework/navigation/nav.h"

namespace KestroNavigation::Models {

bool PopupView::OpenPopup(const std::shared_ptr<PopupParams>& params) {
    Open(params);
    SetCloseButtonVisibility(false);
    OpeningAnimation();
    return true;
}

bool PopupView::RestorePopup(const std::any& info) {
    Restore(info);
    SetCloseButtonVisibility(false);
    OpeningAnimation();
    return true;
}

void PopupView::Restore(const std::any& /*info*/) {
    InternalActivateContent();
}

void PopupView::ClosePopupNow() {
    KillAnimation();
    SetCloseButtonVisibility(false);
    gameObject().SetActive(false);
    OnClosed();
}

// A close request goes through the manager instead of straight to Close, so the manager takes
// part; without a manager nothing happens.
void PopupView::CloseThroughManager() {
    if (PopupManager* popup = Nav::Popup()) popup->Close();
}

void PopupView::OpeningAnimation() {
    AnimateScale(1.0f, OpeningAnimationTime, "OutBack", [this] {
        OnOpened();
        SetCloseButtonVisibility(true);
    });
}

void PopupView::ClosingAnimation() {
    AnimateScale(ClosedScale, ClosingAnimationTime, "InBack", [this] {
        gameObject().SetActive(false);
        OnClosed();
    });
}

void PopupView::Close() {
    SetCloseButtonVisibility(false);
    ClosingAnimation();
}

}  // namespace KestroNavigation::Models
