#pragma once
// The framework's ready-made overlays and the update-required popup: waiting for the internet
// connection, loading, ads not ready, the consent text with links that open in the browser, and the
// popup that sends the player to the store page.
#include <string>

#include "engine/scene/archive.h"
#include "engine/ui/button.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/text.h"
#include "framework/navigation/overlay_view.h"
#include "framework/navigation/popup_view.h"

namespace Game::KestroTemplates::UI::Ad::Scripts {

struct AdContentTypes {
    static constexpr const char* AdsNotReadyOverlay = "AdsNotReadyOverlay";
};

class AdsNotReadyOverlay : public KestroNavigation::Models::OverlayView {
public:
    BUMPA_COMPONENT(AdsNotReadyOverlay)
};

/// The ad interface's start-up hook; this game shows no ads of its own.
class AdUiController : public engine::Component {
public:
    BUMPA_COMPONENT(AdUiController)
    static void Initialize() {}
};

}  // namespace Game::KestroTemplates::UI::Ad::Scripts

namespace Game::KestroTemplates::UI::Common::Scripts {

/// Closes itself as soon as the connection is back.
class NoInternetOverlay : public KestroNavigation::Models::OverlayView {
public:
    BUMPA_COMPONENT(NoInternetOverlay)

    using OverlayView::Open;
    void Open(const std::shared_ptr<KestroNavigation::Models::OverlayParams>& params) override;
    void Close() override;
    void OnDestroy() override;

private:
    void OnStatusChanged(bool hasConnection);
    bool _listening = false;
};

class LoadingOverlay : public KestroNavigation::Models::OverlayView {
public:
    BUMPA_COMPONENT(LoadingOverlay)
};

/// A tap on a link of its text opens the link in the browser.
class ConsentOverlay : public KestroNavigation::Models::OverlayView, public engine::IPointerClickHandler {
public:
    BUMPA_COMPONENT(ConsentOverlay)

    void OnPointerClick(const engine::PointerEventData& data) override;
    /// The ok button's action: nothing (closing is the overlay manager's).
    void OnOkButtonClicked() {}
    void Configure(engine::Archive& a) override {
        OverlayView::Configure(a);
        a.Field("_linkText", _linkText);
    }

private:
    engine::Ref<engine::Text> _linkText;
};

/// Its ok button opens the game's store page; the popup stays until the game is updated.
class UpdateRequiredPopup : public KestroNavigation::Models::PopupView {
public:
    BUMPA_COMPONENT(UpdateRequiredPopup)

    void OnOkButtonClicked();
    void Awake() override;
    void OnDestroy() override;
    void Configure(engine::Archive& a) override {
        PopupView::Configure(a);
        a.Field("_okButton", _okButton);
    }

private:
    engine::Ref<engine::Button> _okButton;
};

}  // namespace Game::KestroTemplates::UI::Common::Scripts
