/*
 * Keeps one shared background behind the topmost popup or overlay by reacting to the Opening and
 * Closed events of the two managers. Awake records the state to return to, then subscribes; each
 * handler adjusts the lifted elements and then shows, moves or hides the background. An overlay
 * takes precedence over a popup, both for the layer that holds the background and for the choice
 * of lifted elements. Lifted elements become children of the background, so they move between
 * layers and disappear together with it.
 */
#include "framework/navigation/blacken_manager.h"

#include <algorithm>
#include <cctype>

#include "engine/scene/game_object.h"
#include "framework/navigation/nav.h"

namespace KestroNavigation {

namespace {

// An empty string counts as blank too, since all_of holds on an empty range. The unsigned char
// parameter matters: isspace is undefined for negative char values.
bool Blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

bool Lists(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Gives an empty string when there is no manager, no live view or no parameters, which the caller
// then treats as nothing shown.
std::string ActiveType(const Models::ContentManagerBase* manager) {
    return manager && manager->ActiveView.IsAlive() && manager->ActiveParams
               ? manager->ActiveParams->ContentType
               : std::string();
}

}  // namespace

void BlackenManager::Setup(engine::Transform* popupRoot, engine::Transform* overlayRoot,
                           engine::Transform* background, engine::Image* image,
                           std::vector<NonBlockedObjectInfo> nonBlocked) {
    _popupRoot = popupRoot;
    _overlayRoot = overlayRoot;
    _backgroundObject = background;
    _backgroundObjectImage = image;
    _nonBlockedObjects = std::move(nonBlocked);
}

void BlackenManager::Awake() {
    // The parents and the alpha are read before any handler is attached, because the handlers
    // change both: lifting replaces the parent and a transparent popup sets the alpha to 0.
    for (auto& info : _nonBlockedObjects)
        if (engine::Transform* t = info.Object.Get()) info.OriginalParent = t->Parent();
    if (engine::Image* image = _backgroundObjectImage.Get()) _initialAlphaValue = image->Alpha();
    _overlays = Nav::Overlay();
    _popups = Nav::Popup();
    if (OverlayManager* overlays = _overlays.Get()) {
        overlays->Opening.Add(this, &BlackenManager::OnOverlayOpening);
        overlays->Closed.Add(this, &BlackenManager::OnOverlayClosed);
    }
    if (PopupManager* popups = _popups.Get()) {
        popups->Opening.Add(this, &BlackenManager::OnPopupOpening);
        popups->Closed.Add(this, &BlackenManager::OnPopupClosed);
        popups->AllPopupsClosed.Add(this, &BlackenManager::OnAllPopupsClosed);
    }
}

void BlackenManager::OnDestroy() {
    if (OverlayManager* overlays = _overlays.Get()) {
        overlays->Opening.Remove(this, &BlackenManager::OnOverlayOpening);
        overlays->Closed.Remove(this, &BlackenManager::OnOverlayClosed);
    }
    if (PopupManager* popups = _popups.Get()) {
        popups->Opening.Remove(this, &BlackenManager::OnPopupOpening);
        popups->Closed.Remove(this, &BlackenManager::OnPopupClosed);
        popups->AllPopupsClosed.Remove(this, &BlackenManager::OnAllPopupsClosed);
    }
}

void BlackenManager::ShowBackground() {
    if (engine::Transform* bg = _backgroundObject.Get(); bg && !bg->gameObject().ActiveSelf())
        bg->gameObject().SetActive(true);
}

void BlackenManager::PutBackgroundUnder(engine::Transform* root) {
    engine::Transform* bg = _backgroundObject.Get();
    if (!bg || !root) return;
    bg->SetParent(root, true);
    // Lifted elements are children of the background and travel with it to the new layer.
    bg->SetAsFirstSibling();  // drawn behind the views of that layer
}

void BlackenManager::OnOverlayOpening(std::string contentType) {
    ShowBackground();
    HandleElementElevation({"", contentType});
    PutBackgroundUnder(_overlayRoot.Get());
}

void BlackenManager::OnPopupOpening(std::string contentType) {
    PopupManager* popups = _popups.Get();
    if (popups && Lists(popups->PopupsWithTransparentBackground(), contentType)) SetBackgroundImageAlpha(0);
    // The type comes from the event because Opening is raised before the popup manager updates its
    // active view; ActiveType would still give the previous popup.
    HandleElementElevation({contentType, ""});
    // While an overlay is active the background stays in the overlay layer; OnOverlayClosed brings
    // it back under the popups.
    if (OverlayManager* overlays = _overlays.Get(); overlays && overlays->ActiveOverlayView()) return;
    ShowBackground();
    PutBackgroundUnder(_popupRoot.Get());
}

void BlackenManager::OnOverlayClosed(std::string /*contentType*/) {
    // Runs before the background may be switched off, since an element still parented to it would
    // vanish as well. The closed overlay is already cleared as active, so an empty state falls
    // back to the popup that remains, if there is one.
    HandleElementElevation({});
    PopupManager* popups = _popups.Get();
    if (!popups || !popups->ActivePopupView()) {
        if (engine::Transform* bg = _backgroundObject.Get()) bg->gameObject().SetActive(false);
        return;
    }
    PutBackgroundUnder(_popupRoot.Get());
}

void BlackenManager::OnPopupClosed(std::string /*contentType*/) {
    SetBackgroundImageAlpha(_initialAlphaValue);
    HandleElementElevation({});
}

void BlackenManager::OnAllPopupsClosed() {
    OverlayManager* overlays = _overlays.Get();
    if (overlays && overlays->ActiveOverlayView()) return;
    if (engine::Transform* bg = _backgroundObject.Get()) bg->gameObject().SetActive(false);
}

// A blank field of the state is filled from that manager's active view. Popup types count only
// while no overlay type is known. With popup "Shop" active and overlay "Loading" opening, o is
// "Loading" and p is "Shop": an element listing only "Shop" goes back to its parent, and one
// listing "Loading" is lifted.
void BlackenManager::HandleElementElevation(const ViewState& activatingViews) {
    for (auto& info : _nonBlockedObjects) {
        engine::Transform* element = info.Object.Get();
        if (!element) continue;
        std::string o =
            Blank(activatingViews.Overlay) ? ActiveType(_overlays.Get()) : activatingViews.Overlay;
        std::string p = Blank(activatingViews.Popup) ? ActiveType(_popups.Get()) : activatingViews.Popup;
        // Only the first match is lifted; the elements after it stay where they are.
        if ((Blank(o) && !p.empty() && Lists(info.ContentTypes, p)) ||
            (!o.empty() && Lists(info.ContentTypes, o))) {
            element->SetParent(_backgroundObject.Get(), true);
            return;
        }
        element->SetParent(info.OriginalParent.Get(), true);
        element->SetAsFirstSibling();
    }
}

void BlackenManager::SetBackgroundImageAlpha(float alpha) {
    if (engine::Image* image = _backgroundObjectImage.Get()) image->SetAlpha(alpha);
}

}  // namespace KestroNavigation
