/*
 * Shows a popup only once its content is ready, with an optional loading overlay until then.
 * OpenPopup starts a timer routine and a content routine. If the content finishes first, the timer
 * is stopped and the popup is shown, after the overlay has closed if one is up; if the deadline
 * passes first, the popup is closed. _contentInitialized marks which phase the view is in, and the
 * stored routine keys let either routine be stopped.
 */
#include "framework/navigation/async_popup_view.h"

#include <limits>

#include "engine/runtime/runtime.h"
#include "framework/navigation/nav.h"
#include "framework/routines/coroutine_controller.h"

namespace KestroNavigation::Models {

using KestroCoroutine::CoroutineController;

namespace {
double Now() {
    return engine::Runtime::Current().clock().RealtimeSinceStartup();
}
}  // namespace

bool AsyncPopupView::OpenPopup(const std::shared_ptr<Models::PopupParams>& params) {
    _contentInitialized = false;
    _popupOpened = false;
    // Null when the caller passed nothing or plain parameters; those cases get a new
    // AsyncPopupParams, and plain parameters are copied with a wait time of -1, meaning no limit.
    auto asyncParams = std::dynamic_pointer_cast<AsyncPopupParams>(params);
    if (asyncParams)
        PopupParams = asyncParams;
    else
        PopupParams = params ? std::make_shared<AsyncPopupParams>(*params, -1)
                             : std::make_shared<AsyncPopupParams>(ContentType);
    Initialize(PopupParams);

    // Passes the cast result and not PopupParams, so the check receives null when the caller gave
    // no async parameters.
    if (!CheckRequiredConditions(asyncParams)) {
        Close();
        return false;
    }
    if (PopupParams->ShowLoadingOverlay)
        if (OverlayManager* overlay = Nav::Overlay())
            overlay->Open(
                std::make_shared<OverlayParams>(PopupParams->LoadingOverlayContentType, false, false, false));

    // -1 sets a deadline that is never reached. A wait of 5 seconds begun at 100 gives 105.
    _toBeClosedAt = PopupParams->WaitTimeInSeconds == -1 ? std::numeric_limits<double>::infinity()
                                                         : Now() + PopupParams->WaitTimeInSeconds;

    engine::Routine timer = WaitTimerRoutine();
    // The key is taken before the routine is moved away, since it is needed later to stop it.
    _waitTimerCoroutine = CoroutineController::GenerateKey(timer);
    CoroutineController::StartCoroutine(std::move(timer), false);

    engine::Routine content = InitializeContent();
    _contentInitializationCoroutine = CoroutineController::GenerateKey(content);
    // The callback goes through a Ref and tests it, because the view may be gone when the content
    // finishes.
    engine::Ref<AsyncPopupView> self(this);
    CoroutineController::StartCoroutine(std::move(content), false, [self](bool isStopped) {
        // A stopped routine means the popup was closed while loading, so it must not be shown.
        if (isStopped) return;
        if (AsyncPopupView* view = self.Get()) view->OnContentInitialized();
    });
    return true;
}

engine::Routine AsyncPopupView::WaitTimerRoutine() {
    for (;;) {
        // The deadline is polled, so closing can come a little late: with a deadline of 105.0, a
        // check at 104.95 passes and the next one, near 105.05, closes.
        co_yield engine::WaitForSecondsRealtime{0.1f};
        if (Now() > _toBeClosedAt) {
            _log.Info("Waiting timer has finished. Closing popup!");
            ClosePopup();
            co_return;
        }
    }
}

void AsyncPopupView::OnContentInitialized() {
    // Stopped first, otherwise the deadline could still close a popup whose content has loaded.
    if (CoroutineController::IsCoroutineRunning(_waitTimerCoroutine))
        CoroutineController::StopCoroutine(_waitTimerCoroutine);
    // Set before the overlay closes, because OverlayOnClosed shows the popup only when this is
    // true.
    _contentInitialized = true;
    OverlayManager* overlay = Nav::Overlay();
    // With no live overlay there is no Closed event to wait for, so the popup is shown directly.
    if (!PopupParams->ShowLoadingOverlay || !overlay || !overlay->ActiveView.IsAlive()) {
        Show();
        return;
    }
    // Removes a subscription left from an earlier opening, which would otherwise show the popup
    // twice.
    UnsubscribeOverlay();
    _subscribedOverlay = overlay;
    engine::Ref<AsyncPopupView> self(this);
    _overlayClosedToken = overlay->Closed.Add([self](std::string contentType) {
        if (AsyncPopupView* view = self.Get()) view->OverlayOnClosed(std::move(contentType));
    });
    // Closed only after subscribing, so an event raised during the call is not missed.
    overlay->Close();
}

void AsyncPopupView::OverlayOnClosed(std::string contentType) {
    // The event carries the type of the overlay that closed; others are ignored and the
    // subscription stays.
    if (contentType != PopupParams->LoadingOverlayContentType) return;
    UnsubscribeOverlay();
    if (_contentInitialized) Show();
}

void AsyncPopupView::Show() {
    // The Models:: prefix is needed because the member PopupParams hides the type of that name.
    Open(std::static_pointer_cast<Models::PopupParams>(PopupParams));
    SetCloseButtonVisibility(false);
    OpeningAnimation();
}

void AsyncPopupView::OnOpened() {
    PopupView::OnOpened();
    _popupOpened = true;
}

void AsyncPopupView::CloseButtonClicked() {
    // Clicks that arrive before OnOpened are ignored.
    if (_popupOpened) PopupView::CloseButtonClicked();
}

void AsyncPopupView::ClosePopup() {
    // While loading, the content routine must be stopped or it would show the popup after this
    // close, and the overlay has to be closed here because OnContentInitialized will not run.
    if (!_contentInitialized) {
        StopRoutines();
        if (OverlayManager* overlay = Nav::Overlay()) overlay->Close();
    }
    Close();
    // Keeps a pending OverlayOnClosed from showing the popup that was just closed.
    _contentInitialized = false;
}

bool AsyncPopupView::CheckRequiredConditions(const std::shared_ptr<AsyncPopupParams>& /*asyncPopupParams*/) {
    return true;
}

engine::Routine AsyncPopupView::InitializeContent() {
    co_yield engine::WaitForNextFrame{};
}

void AsyncPopupView::StopRoutines() {
    for (const std::string* key : {&_contentInitializationCoroutine, &_waitTimerCoroutine})
        if (CoroutineController::IsCoroutineRunning(*key)) CoroutineController::StopCoroutine(*key);
}

void AsyncPopupView::UnsubscribeOverlay() {
    // The overlay may already be gone, in which case there is nothing to unsubscribe from.
    if (OverlayManager* overlay = _subscribedOverlay.Get()) overlay->Closed.Remove(_overlayClosedToken);
    _subscribedOverlay.Reset();
    _overlayClosedToken = {};
}

// Ends both routines and the overlay subscription, so none of them goes on working for a destroyed
// view.
void AsyncPopupView::OnDestroy() {
    StopRoutines();
    UnsubscribeOverlay();
}

}  // namespace KestroNavigation::Models
