#pragma once
// Reacts to two framework events: a request for the tracking pre-prompt opens its overlay (after the
// overlay shown now has closed), and a server that wants a newer client registers the update-required
// popup.
#include <string>

namespace Game::KestroTemplates::UI::Common::Scripts {

class CommonUiController {
public:
    /// At application start. Calling it again does not subscribe twice.
    static void Initialize();
    /// Unsubscribes everything (a new runtime in tests).
    static void Reset();

    static void OnIDFACustomUiAuthorizationInitiated(bool openedAtStart, bool isInitial);
    static void OnUpdateRequired();

private:
    static void OverlayOnClosed(std::string contentType);
    static void OpenPrePrompt();

    static inline bool _openedAtStart = false;
    static inline bool _isInitial = false;
};

}  // namespace Game::KestroTemplates::UI::Common::Scripts
