/*
 * Opens or delays the tracking pre-prompt and registers the update popup, through static handlers
 * without an instance. A request stores its two flags, then either opens the prompt at once or
 * waits for the overlay manager's Closed event, whose handler opens it from the stored flags.
 * Because the flags are shared, a later request during the wait replaces the values of the earlier
 * one.
 */
#include "game/ui/common_ui_controller.h"

#include <memory>

#include "engine/core/process_state.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "framework/gm/kes_gm_idfa_controller.h"
#include "framework/navigation/nav.h"
#include "game/ui/idfa_authorization_overlay.h"

namespace Game::KestroTemplates::UI::Common::Scripts {

using KestroNavigation::Nav;

namespace {
const bool kRegistered = engine::ProcessState::Register(&CommonUiController::Reset);
}  // namespace

void CommonUiController::Initialize() {
    // Besides the two framework handlers this drops a pending wait on Closed, so a prompt still
    // queued before a repeated call does not open.
    Reset();
    KestroGM::KesGmControllerBase::UpdateRequired().Add(&CommonUiController::OnUpdateRequired);
    KestroGM::KesGmIDFAController::IDFACustomUiAuthorizationInitiated().Add(
        &CommonUiController::OnIDFACustomUiAuthorizationInitiated);
}

void CommonUiController::Reset() {
    KestroGM::KesGmControllerBase::UpdateRequired().Remove(&CommonUiController::OnUpdateRequired);
    KestroGM::KesGmIDFAController::IDFACustomUiAuthorizationInitiated().Remove(
        &CommonUiController::OnIDFACustomUiAuthorizationInitiated);
    if (auto* overlays = Nav::Overlay()) overlays->Closed.Remove(&CommonUiController::OverlayOnClosed);
}

void CommonUiController::OnIDFACustomUiAuthorizationInitiated(bool openedAtStart, bool isInitial) {
    _openedAtStart = openedAtStart;
    _isInitial = isInitial;
    KestroNavigation::OverlayManager* overlays = Nav::Overlay();
    if (!overlays) return;
    // With no overlay showing there is no closing to wait for, so the prompt opens directly.
    if (!overlays->ActiveOverlayView()) return OpenPrePrompt();
    overlays->Closed.Remove(&CommonUiController::OverlayOnClosed);  // one wait, whatever the requests
    overlays->Closed.Add(&CommonUiController::OverlayOnClosed);
}

void CommonUiController::OverlayOnClosed(std::string /*contentType*/) {
    // Unsubscribing before opening makes the wait one-shot; otherwise closing the pre-prompt
    // itself would open it again.
    if (auto* overlays = Nav::Overlay()) overlays->Closed.Remove(&CommonUiController::OverlayOnClosed);
    OpenPrePrompt();
}

void CommonUiController::OpenPrePrompt() {
    if (auto* overlays = Nav::Overlay())
        overlays->Open(std::make_shared<IDFAAuthorizationOverlayParams>(
            _openedAtStart, _isInitial,
            KestroNavigation::Models::CommonContentTypes::IDFAAuthorizationOverlay, false, true, true));
}

void CommonUiController::OnUpdateRequired() {
    if (auto* popups = Nav::Popup())
        popups->Register(KestroNavigation::Models::CommonContentTypes::UpdateRequiredPopup,
                         KestroNavigation::Models::NavigationType::Stack);
}

}  // namespace Game::KestroTemplates::UI::Common::Scripts
