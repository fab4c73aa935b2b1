/*
 * Scales an overlay in and out and reports the end through OnOpened and OnClosed, at once when it
 * is not animated. The close button stays hidden until the overlay is open and is hidden again as
 * closing starts.
 */
#include "framework/navigation/overlay_view.h"

#include "framework/navigation/nav.h"

namespace KestroNavigation::Models {

void OverlayView::OpenOverlay(const std::shared_ptr<Models::OverlayParams>& params) {
    OverlayParams = params;
    Open(params);
    SetCloseButtonVisibility(false);
    // An animated close leaves the scale at 0.3, so without this an overlay opened next without
    // animation would show at that size.
    transform().SetLocalScale(engine::Vector3::One());
    if (!Animated()) {
        OnOpened();
        SetCloseButtonVisibility(true);
        return;
    }
    transform().SetLocalScale(engine::Vector3(ClosedScale, ClosedScale, ClosedScale));
    AnimateScale(1.0f, OpeningAnimationTime, "OutBack", [this] {
        OnOpened();
        SetCloseButtonVisibility(true);
    });
}

void OverlayView::Close() {
    SetCloseButtonVisibility(false);
    if (!Animated()) {
        KillAnimation();
        gameObject().SetActive(false);
        OnClosed();
        return;
    }
    AnimateScale(ClosedScale, ClosingAnimationTime, "InBack", [this] {
        gameObject().SetActive(false);
        OnClosed();
    });
}

void OverlayView::CloseThroughManager() {
    if (OverlayManager* overlay = Nav::Overlay()) overlay->Close();
}

}  // namespace KestroNavigation::Models
