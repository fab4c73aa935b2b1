#pragma once
// Parameters of one opening of a view. The caller makes them; the view and its manager keep a shared
// reference, so a manager may adjust what the caller passed (as the popup wait list does).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "framework/navigation/navigation_types.h"

namespace KestroNavigation::Models {

class ContentParams {
public:
    ContentParams() = default;
    explicit ContentParams(std::string contentType) : ContentType(std::move(contentType)) {}
    virtual ~ContentParams() = default;

    std::string ContentType;
    std::function<void(bool isSuccess)> CloseCallback;
    std::function<void()> OpenCallback;
};

class PanelParams : public ContentParams {
public:
    explicit PanelParams(std::string contentType) : ContentParams(std::move(contentType)) {}

    /// A member-by-member copy. A subclass with fields of its own overrides it to keep its class.
    virtual std::shared_ptr<PanelParams> CreateShallowCopy() const {
        return std::make_shared<PanelParams>(*this);
    }
};

class PopupParams : public ContentParams {
public:
    /// `showBackgroundImage` is accepted for the views' sake and not kept.
    explicit PopupParams(std::string contentType,
                         Models::NavigationType navigationType = Models::NavigationType::Queue,
                         bool forceShow = false, bool showBackgroundImage = true);

    Models::NavigationType NavigationType = Models::NavigationType::Queue;
    bool ForceShow = false;
    /// Set by the popup manager when it opens the popup.
    int32_t SortingOrder = 0;

    /// Same object or same content type.
    bool operator==(const PopupParams& other) const {
        return this == &other || ContentType == other.ContentType;
    }
    /// The general test: also requires both to be of the same class.
    bool Equals(const ContentParams* other) const;
    size_t GetHashCode() const { return std::hash<std::string>{}(ContentType); }
};

class AsyncPopupParams : public PopupParams {
public:
    /// `waitTimeInSeconds` −1 waits without limit; an empty overlay type means "LoadingOverlay".
    /// `customOpeningAnimation` is accepted and not kept.
    explicit AsyncPopupParams(std::string contentType, int32_t waitTimeInSeconds = -1,
                              bool showLoadingOverlay = true, std::string loadingOverlayContentType = {},
                              Models::NavigationType navigationType = Models::NavigationType::Queue,
                              std::function<void()> customOpeningAnimation = {}, bool forceShow = false);
    /// Takes content type, force-show flag and navigation type of `popupParams`, not its callbacks; the
    /// loading overlay is shown.
    explicit AsyncPopupParams(const PopupParams& popupParams, int32_t waitTimeInSeconds = -1);

    int32_t WaitTimeInSeconds = -1;
    bool ShowLoadingOverlay = true;
    std::string LoadingOverlayContentType;
};

class OverlayParams : public ContentParams {
public:
    explicit OverlayParams(std::string contentType, bool ignoreCloseButton = false,
                           bool showBackgroundImage = true, bool animationEnabled = true)
        : ContentParams(std::move(contentType)),
          IgnoreCloseButton(ignoreCloseButton),
          ShowBackgroundImage(showBackgroundImage),
          AnimationEnabled(animationEnabled) {}

    /// Carried for the views; the framework reads only AnimationEnabled.
    bool IgnoreCloseButton = false;
    bool ShowBackgroundImage = true;
    bool AnimationEnabled = true;
};

class LoadingOverlayParams : public OverlayParams {
public:
    explicit LoadingOverlayParams(bool animationEnabled = true)
        : OverlayParams(CommonContentTypes::LoadingOverlay, false, true, animationEnabled) {}
};

using ContentParamsPtr = std::shared_ptr<ContentParams>;

}  // namespace KestroNavigation::Models

template <>
struct std::hash<KestroNavigation::Models::PopupParams> {
    size_t operator()(const KestroNavigation::Models::PopupParams& p) const { return p.GetHashCode(); }
};
