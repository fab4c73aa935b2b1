/*
 * Opens an overlay by checking its definition, letting Initialize supply the view and then
 * starting the view's own opening. Closing only asks the active view to close; an animated one
 * finishes later. ContentClosed keeps the closed overlay as the previous one before the base
 * handles the close.
 */
#include "framework/navigation/overlay_manager.h"

#include <typeinfo>

namespace KestroNavigation {

using Models::ContentBase;
using Models::OverlayView;

ContentBase* OverlayManager::Open(const std::string& contentType) {
    if (ActiveView.IsAlive()) {
        Log.Error("Can NOT open " + contentType + " overlay because " + ActiveParams->ContentType +
                  " is ALREADY active!");
        return nullptr;
    }
    return Open(std::make_shared<Models::OverlayParams>(contentType, false, true, true));
}

ContentBase* OverlayManager::Open(const std::shared_ptr<Models::OverlayParams>& overlayParams) {
    if (!overlayParams) return Initialize(overlayParams);  // logs the missing parameters
    Log.Debug("Opening Overlay: " + overlayParams->ContentType);
    // An undefined type yields null here and is left to Initialize; a definition of another kind
    // stops here, which is what makes the static_cast below valid.
    if (ContentBase* defined = FindDefinition(overlayParams->ContentType);
        defined && !dynamic_cast<OverlayView*>(defined)) {
        Log.Error("Content type " + overlayParams->ContentType + " is not defined as an overlay!");
        return nullptr;
    }
    ContentBase* view = Initialize(overlayParams);
    if (!view) return nullptr;
    auto* overlay = static_cast<OverlayView*>(view);
    overlay->OpenOverlay(overlayParams);
    return overlay;
}

OverlayView* OverlayManager::GetOverlayView(const std::string& contentType) {
    ContentBase* view = Definitions().At(contentType).Get();
    if (!view) return nullptr;
    if (auto* overlay = dynamic_cast<OverlayView*>(view)) return overlay;
    throw std::bad_cast();
}

void OverlayManager::CloseButtonClicked() {
    Models::ClosableView::PassClick(ActiveOverlayView(), Log);
}

void OverlayManager::Close() {
    ContentManagerBase::Close();
    ContentBase* view = ActiveView.Get();
    if (!view) return;
    Log.Debug("Closing Overlay: " + ActiveParams->ContentType);
    view->Close();
}

void OverlayManager::ContentClosed(bool /*isSuccess*/) {
    // Taken before the base call, while ActiveView and ActiveParams still name the overlay that
    // closed. The reported result is dropped: the base receives false whatever came in.
    if (OverlayView* overlay = ActiveOverlayView()) {
        PreviousOverlayView = overlay;
        Log.Debug("Overlay Closed: " + ActiveParams->ContentType);
    }
    ContentManagerBase::ContentClosed(false);
}

}  // namespace KestroNavigation
