#pragma once
// A popup whose content is prepared by a routine before it shows. While the routine runs, a loading
// overlay may cover the screen and a wait timer may give up on it.
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/routines/routine.h"
#include "framework/navigation/popup_view.h"
#include "framework/utils/kes_log.h"

namespace KestroNavigation {
class OverlayManager;
}

namespace KestroNavigation::Models {

class AsyncPopupView : public PopupView {
public:
    /// Plain popup parameters are replaced by asynchronous ones without time limit (their callbacks are
    /// not carried). Returns false when the required conditions do not hold (the popup then closes).
    bool OpenPopup(const std::shared_ptr<Models::PopupParams>& params) override;
    void ClosePopup() override;
    void OnOpened() override;
    void CloseButtonClicked() override;

    /// True in the base; gets none when the popup was opened with plain popup parameters.
    virtual bool CheckRequiredConditions(const std::shared_ptr<AsyncPopupParams>& asyncPopupParams);
    /// Prepares the content; the base waits one frame.
    virtual engine::Routine InitializeContent();

    std::shared_ptr<AsyncPopupParams> PopupParams;

    void OnDestroy() override;

protected:
    // The routines run on the routine controller under these keys.
    std::string _contentInitializationCoroutine;
    std::string _waitTimerCoroutine;
    bool _contentInitialized = false;
    bool _popupOpened = false;
    /// On the engine's real-time clock, in seconds; infinity without a time limit.
    double _toBeClosedAt = 0;
    KestroLog::KesLog _log{"AsyncPopupView", KestroLog::DebugLevels::Info};

private:
    engine::Routine WaitTimerRoutine();
    void OnContentInitialized();
    void OverlayOnClosed(std::string contentType);
    void Show();
    void StopRoutines();
    void UnsubscribeOverlay();

    engine::Ref<OverlayManager> _subscribedOverlay;
    engine::EventToken _overlayClosedToken;
};

}  // namespace KestroNavigation::Models
