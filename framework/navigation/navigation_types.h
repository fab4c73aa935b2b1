#pragma once
// Shared vocabulary of the navigation layer: how popups wait, where views sit, the framework's own
// content types and the hook a panel offers when it plays entrance animations.
#include <cstdint>

#include "engine/core/event.h"

namespace KestroNavigation::Models {

enum class NavigationType : uint8_t {
    Queue = 0,
    Stack = 1,
};

/// Declared for views; nothing in the framework reads it.
enum class LocationType : uint8_t {
    Bottom = 0,
    Left = 1,
    Top = 2,
    Right = 3,
};

struct CommonContentTypes {
    static constexpr const char* MainMenuPanel = "MainMenuPanel";
    static constexpr const char* UpdateRequiredPopup = "UpdateRequiredPopup";
    static constexpr const char* LoadingOverlay = "LoadingOverlay";
    static constexpr const char* NoInternetOverlay = "NoInternetOverlay";
    static constexpr const char* IDFAAuthorizationOverlay = "IDFAAuthorizationOverlay";
};

/// A panel that plays entrance animations; the popup manager holds popups back until they are done.
class IPanelAnimationsHandler {
public:
    virtual ~IPanelAnimationsHandler() = default;
    /// Carries isSkipped.
    engine::Event<bool> AllAnimationsFinished;
    virtual bool IsAnimationsFinished() = 0;
};

}  // namespace KestroNavigation::Models
