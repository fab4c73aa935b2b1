#pragma once
// The gate for the user's permission to track. Only iOS asks for it; on this platform no authorisation is
// needed: the status stays NotNecessary, a pending callback runs at once and no event is raised.
#include <functional>

#include "engine/core/event.h"
#include "framework/gm/payloads/idfa_authorization_status.h"
#include "framework/utils/kes_log.h"

namespace KestroGM {

class KesGmIDFAController {
public:
    static constexpr const char* _idfaAuthorizationRequestedKey = "idfaAuthorizationRequested";
    static constexpr const char* _idfaAuthorizationTotalTryCountKey = "idfaAuthorizationTotalTryCount";
    static constexpr const char* _idfaAuthorizationInGameInitialShownKey =
        "idfaAuthorizationInGameInitialShown";

    /// The user answered the platform's prompt.
    static engine::Event<Models::IDFAAuthorizationStatus>& AuthorizationStatusChanged();
    /// The game should show its own pre-prompt overlay (atStart, isInitial).
    static engine::Event<bool, bool>& IDFACustomUiAuthorizationInitiated();
    /// The platform's prompt is being shown (atStart, isInitial, count).
    static engine::Event<bool, bool, int>& IDFANativeUiAuthorizationInitiated();

    static Models::IDFAAuthorizationStatus IDFAAuthorizationStatus;

    /// At application start: creates the remote switches.
    static void Initialize();
    static void TryToInitiateAuthorization(bool overrideInterval, bool atStart,
                                           std::function<void()> callback);
    static bool IsAuthorizationNeeded();
    static void TriggerRequestAuthorization(bool atStart, bool isInitial);
    static void RequestAuthorization(bool atStart, bool isInitial);
    /// Runs the stored callback, if any, once.
    static void ExecuteCallback();

    static bool IDFAAuthorizationRequested();
    static void SetIDFAAuthorizationRequested(bool value);
    static bool IDFAAuthorizationInGameInitialShown();
    static void SetIDFAAuthorizationInGameInitialShown(bool value);
    static int IDFAAuthorizationTotalTryCount();
    static void SetIDFAAuthorizationTotalTryCount(int value);

    /// The remote switches' current values (their defaults before Initialize or settings).
    static int AuthorizationInterval();
    static int AuthorizationInitialThreshold();
    static bool AuthorizationEnabled();
    static bool AuthorizationWithCustomUi();

    /// Drops the switches, the callback and every handler (a new runtime in tests).
    static void Reset();

private:
    static KestroLog::KesLog& Log();
};

}  // namespace KestroGM
