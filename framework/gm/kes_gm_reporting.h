#pragma once
// One-off reports of the player's attributes to the GM server: the advertising id (once per installation,
// and again when the user allows tracking), the push token (once per installation), an A/B cell chosen by
// hand, and in-app payments. It owns the session reporter and forwards the ad-impression calls to it.
// Created by KesGm::Construct.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "engine/routines/routine.h"
#include "framework/gm/kes_gm_session_reporting.h"
#include "framework/gm/kes_json.h"
#include "framework/gm/payloads/idfa_authorization_status.h"
#include "framework/utils/kes_log.h"

namespace KestroGM {

class KesGmReporting {
public:
    static constexpr int _retryInterval = 10;
    static constexpr int RequestTimeoutInSeconds = 10;
    using PaymentCallback = std::function<void(bool approved, const std::optional<Json>& answer)>;

    KesGmReporting();
    ~KesGmReporting() = default;
    KesGmReporting(const KesGmReporting&) = delete;
    KesGmReporting& operator=(const KesGmReporting&) = delete;

    void SaveAdWatched(const Models::UpdateSession::ImpressionData& impressionData);
    void SaveAdWatched(KestroUtils::Models::AdFormat adFormat);
    /// Reports a purchase after the handshake; `price` is a decimal amount written with a '.' point.
    void Payment(bool isSubscription, const std::string& receipt, bool userInitiated,
                 std::optional<std::string> price = std::nullopt,
                 std::optional<std::string> currency = std::nullopt, PaymentCallback callback = {});
    void UpdatePlayerAttribution() {}
    /// Reports the push token once per installation (the OneSignal id is only logged).
    void UpdatePushToken(const std::string& pushToken, const std::string& oneSignalId);
    /// Reports an A/B cell; the callback hears whether the server answered 200. Nothing is retried.
    void UpdateAbTestAttributes(int abTestId, int abTestGroup, std::function<void(bool)> callback = {});
    bool IsPaymentInProgress() const;

    KesGmSessionReporting& SessionReporting() { return *_kesGmSessionReporting; }
    KesGmSessionReporting* SessionReportingIfCreated() { return _kesGmSessionReporting.get(); }
    KestroLog::KesLog Log{"KesGm", KestroLog::DebugLevels::Debug};

private:
    static KesGmReporting* Current();
    void OnAdvertisingIdReceived();
    void OnAuthorizationStatusChanged(Models::IDFAAuthorizationStatus status);
    void SendAdvertisingId(bool skipAdvertisingIdUpdated);
    engine::Routine ReportAdvertisingIdCoroutine(bool skipAdvertisingIdUpdated);
    engine::Routine UpdatePushTokenRoutine(std::string pushToken, std::string oneSignalId);
    engine::Routine UpdateAbTestAttributesCoroutine(int abTestId, int abTestGroup,
                                                    std::function<void(bool)> callback);
    engine::Routine PaymentRoutine(bool isSubscription, std::string receipt, bool userInitiated,
                                   std::optional<std::string> price, std::optional<std::string> currency,
                                   PaymentCallback callback);

    std::optional<std::string> _paymentRoutine;
    std::unique_ptr<KesGmSessionReporting> _kesGmSessionReporting;
    engine::ScopedConnection _advertisingIdConnection;
    engine::ScopedConnection _authorizationConnection;
};

}  // namespace KestroGM
