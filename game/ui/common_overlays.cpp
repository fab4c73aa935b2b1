/*
 * Ties overlays and the update popup to outside events: connection changes, taps on link text and
 * the ok button. Event handlers are bound to the object itself, so each subscription has a
 * matching removal before the object goes away. The connection overlay tracks its subscription in
 * a flag, because either closing or destruction may end it.
 */
#include "game/ui/common_overlays.h"

#include "framework/gm/internet_connection_controller.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/url_opener.h"

namespace Game::KestroTemplates::UI::Common::Scripts {

using KestroUtils::InternetConnectionController;

void NoInternetOverlay::Open(const std::shared_ptr<KestroNavigation::Models::OverlayParams>& params) {
    OverlayView::Open(params);
    // The flag keeps a second Open, with no Close between, from subscribing again.
    if (!_listening)
        InternetConnectionController::StatusChanged().Add(this, &NoInternetOverlay::OnStatusChanged);
    _listening = true;
}

void NoInternetOverlay::Close() {
    OverlayView::Close();
    if (_listening)
        InternetConnectionController::StatusChanged().Remove(this, &NoInternetOverlay::OnStatusChanged);
    _listening = false;
}

void NoInternetOverlay::OnDestroy() {
    // Covers destruction while still open; after Close the flag is already false.
    if (_listening)
        InternetConnectionController::StatusChanged().Remove(this, &NoInternetOverlay::OnStatusChanged);
    _listening = false;
}

void NoInternetOverlay::OnStatusChanged(bool hasConnection) {
    // A report of a lost connection changes nothing here.
    if (hasConnection) CloseOverlay();
}

void ConsentOverlay::OnPointerClick(const engine::PointerEventData& data) {
    engine::Text* text = _linkText.Get();
    if (!text) return;
    // A tap beside the links finds none and is ignored.
    if (std::optional<std::string> link = text->FindLinkAt(data.position))
        KestroUtils::UrlOpener::Open(*link);
}

void UpdateRequiredPopup::Awake() {
    if (engine::Button* ok = _okButton.Get()) ok->onClick.Add(this, &UpdateRequiredPopup::OnOkButtonClicked);
}

void UpdateRequiredPopup::OnDestroy() {
    if (engine::Button* ok = _okButton.Get())
        ok->onClick.Remove(this, &UpdateRequiredPopup::OnOkButtonClicked);
}

void UpdateRequiredPopup::OnOkButtonClicked() {
    KestroGM::KesGm::OpenStorePage();
}

}  // namespace Game::KestroTemplates::UI::Common::Scripts
