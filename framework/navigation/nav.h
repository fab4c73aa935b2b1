#pragma once
// The facade through which everything reaches the three managers, and the back action. The managers
// are found in the scene on first use and cached until they are destroyed.
#include <limits>

#include "framework/navigation/orv_navigation.h"

namespace KestroNavigation {

class Nav : public OrvNavigation {
public:
    BUMPA_COMPONENT(Nav)

    /// The first active manager of the scene, or none. Valid until the manager's object is destroyed.
    static KestroNavigation::PanelManager* Panel();
    static KestroNavigation::PopupManager* Popup();
    static KestroNavigation::OverlayManager* Overlay();

    /// The back action: closes a closable popup, then returns to the main menu, where two presses within
    /// a second quit.
    static void HandleEscapeButton();
    /// The entry the platform's back button (desktop: Escape) calls.
    static void OnBackButton() { HandleEscapeButton(); }

    /// While a Nav is in the scene, the engine's back button reaches the back action.
    void Awake() override;
    void OnDestroy() override;
    /// The statics back to a fresh process: no quit pending, no managers cached.
    static void ResetState();

private:
    engine::EventToken backButton_;
    /// Real time of the engine clock, in seconds.
    static inline double _lastQuitRequested = -std::numeric_limits<double>::infinity();
    static inline engine::Ref<KestroNavigation::PopupManager> _popup;
    static inline engine::Ref<KestroNavigation::PanelManager> _panel;
    static inline engine::Ref<KestroNavigation::OverlayManager> _overlay;
};

}  // namespace KestroNavigation
