#pragma once
// Darkens the interface behind the active popup or overlay with one shared background, which moves
// between the popup layer and the overlay layer, and lifts chosen elements above the darkening while
// particular popups or overlays are shown. It works only through the managers' events.
#include <string>
#include <vector>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"

namespace KestroNavigation {

class OverlayManager;
class PopupManager;

class BlackenManager : public engine::Component {
public:
    BUMPA_COMPONENT(BlackenManager)

    /// An element lifted above the background while one of its content types is shown.
    struct NonBlockedObjectInfo {
        engine::Ref<engine::Transform> Object;
        /// Its parent when the manager was created.
        engine::Ref<engine::Transform> OriginalParent;
        std::vector<std::string> ContentTypes;

        void Configure(engine::Archive& a) { a.Field("Object", Object).Field("ContentTypes", ContentTypes); }
    };

    /// The content types being activated; either may be empty.
    struct ViewState {
        std::string Popup;
        std::string Overlay;
    };

    void Awake() override;
    void OnDestroy() override;
    void Configure(engine::Archive& a) override {
        a.Field("_popupRoot", _popupRoot)
            .Field("_overlayRoot", _overlayRoot)
            .Field("_backgroundObject", _backgroundObject)
            .Field("_backgroundObjectImage", _backgroundObjectImage)
            .Field("_nonBlockedObjects", _nonBlockedObjects);
    }

    /// For code that builds the layers itself; call before the manager wakes.
    void Setup(engine::Transform* popupRoot, engine::Transform* overlayRoot, engine::Transform* background,
               engine::Image* image, std::vector<NonBlockedObjectInfo> nonBlocked = {});
    float InitialAlphaValue() const { return _initialAlphaValue; }

private:
    void OnOverlayOpening(std::string contentType);
    void OnOverlayClosed(std::string contentType);
    void OnPopupOpening(std::string contentType);
    void OnPopupClosed(std::string contentType);
    void OnAllPopupsClosed();
    void HandleElementElevation(const ViewState& activatingViews);
    void SetBackgroundImageAlpha(float alpha);
    void ShowBackground();
    void PutBackgroundUnder(engine::Transform* root);

    engine::Ref<engine::Transform> _popupRoot;
    engine::Ref<engine::Transform> _overlayRoot;
    engine::Ref<engine::Transform> _backgroundObject;
    engine::Ref<engine::Image> _backgroundObjectImage;
    std::vector<NonBlockedObjectInfo> _nonBlockedObjects;
    float _initialAlphaValue = 1.0f;
    engine::Ref<OverlayManager> _overlays;
    engine::Ref<PopupManager> _popups;
};

}  // namespace KestroNavigation
