#pragma once
// Starts the social SDK once the application has loaded, tells it whether advertiser tracking may be used
// (from the tracking authorisation) and reports the app's activation.
#include "framework/gm/payloads/idfa_authorization_status.h"
#include "framework/utils/kes_log.h"

namespace KestroFacebook {

class KesFacebookController {
public:
    /// The start-up hook.
    static void Initialize();
    static void InitCallback();
    /// The SDK's own interface covers the game (time scale 0) or leaves it (1).
    static void OnHideUnity(bool isGameShown);
    static void OnInitialize();
    static void ActivateApp();
    static void OnAuthorizationStatusChanged(KestroGM::Models::IDFAAuthorizationStatus status);

private:
    static KestroLog::KesLog& _log();
};

}  // namespace KestroFacebook
