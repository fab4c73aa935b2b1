/*
 * Builds the parameters of plain and asynchronous popups and defines when two popup requests count
 * as the same.
 */
#include "framework/navigation/content_params.h"

#include <typeinfo>

namespace KestroNavigation::Models {

PopupParams::PopupParams(std::string contentType, Models::NavigationType navigationType, bool forceShow,
                         bool /*showBackgroundImage*/)
    : ContentParams(std::move(contentType)), NavigationType(navigationType), ForceShow(forceShow) {}

bool PopupParams::Equals(const ContentParams* other) const {
    if (!other) return false;
    if (other == this) return true;
    // The runtime classes must match exactly: plain and asynchronous parameters for "Shop" differ,
    // while two plain ones for "Shop" are equal even if their navigation type or ForceShow
    // differs.
    if (typeid(*other) != typeid(*this)) return false;
    return ContentType == other->ContentType;
}

// An empty overlay type selects the common loading overlay, so the stored type is usable even when
// the caller names none.
AsyncPopupParams::AsyncPopupParams(std::string contentType, int32_t waitTimeInSeconds,
                                   bool showLoadingOverlay, std::string loadingOverlayContentType,
                                   Models::NavigationType navigationType,
                                   std::function<void()> /*customOpeningAnimation*/, bool forceShow)
    : PopupParams(std::move(contentType), navigationType, forceShow),
      WaitTimeInSeconds(waitTimeInSeconds),
      ShowLoadingOverlay(showLoadingOverlay),
      LoadingOverlayContentType(loadingOverlayContentType.empty() ? CommonContentTypes::LoadingOverlay
                                                                  : std::move(loadingOverlayContentType)) {}

// Takes over only the content type, navigation type and ForceShow of the plain parameters;
// callbacks set on them must be assigned again. The loading overlay is switched on.
AsyncPopupParams::AsyncPopupParams(const PopupParams& popupParams, int32_t waitTimeInSeconds)
    : PopupParams(popupParams.ContentType, popupParams.NavigationType, popupParams.ForceShow),
      WaitTimeInSeconds(waitTimeInSeconds),
      ShowLoadingOverlay(true),
      LoadingOverlayContentType(CommonContentTypes::LoadingOverlay) {}

}  // namespace KestroNavigation::Models
