/*
 * Turns requests about the player into coroutines that build a player form, post it, yield until
 * the transfer ends and then confirm that this reporter is still the live one before using it.
 * Push tokens and payments are queued until KesGm is initialized, while an A/B report starts at
 * once. The flags in KesGmConfig hold back a repeated id or token and are set after a good answer.
 * Failed id and token posts start over after _retryInterval seconds; A/B and payment results go to
 * the caller's callback instead.
 */
#include "framework/gm/kes_gm_reporting.h"

#include <fmt/format.h>

#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_config.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "framework/gm/kes_gm_idfa_controller.h"
#include "framework/gm/kes_gm_request.h"
#include "framework/routines/coroutine_controller.h"

namespace KestroGM {

using KestroCoroutine::CoroutineController;
using Models::IDFAAuthorizationStatus;

// Queued lambdas and retries ask here for the reporter when they run instead of capturing this,
// since a reset may have removed or replaced it by then. Null means there is none and the work is
// dropped.
KesGmReporting* KesGmReporting::Current() {
    return KesGm::Reporting();
}

KesGmReporting::KesGmReporting() {
    auto& advertisingId = KesGmConfig::AdvertisingIdReceived();
    // The lambda captures this, so the connection is kept in a member and shares the reporter's
    // lifetime.
    _advertisingIdConnection =
        engine::ScopedConnection(advertisingId, advertisingId.Add([this] { OnAdvertisingIdReceived(); }));
    // Listens only while the user's choice is still open. If it was made before construction, the
    // id is sent through the received event alone.
    if (KesGmIDFAController::IDFAAuthorizationStatus == IDFAAuthorizationStatus::NotDetermined) {
        auto& authorization = KesGmIDFAController::AuthorizationStatusChanged();
        _authorizationConnection =
            engine::ScopedConnection(authorization, authorization.Add([this](IDFAAuthorizationStatus status) {
                OnAuthorizationStatusChanged(status);
            }));
    }
    _kesGmSessionReporting = std::make_unique<KesGmSessionReporting>();
}

void KesGmReporting::SaveAdWatched(const Models::UpdateSession::ImpressionData& impressionData) {
    _kesGmSessionReporting->SaveAdWatched(impressionData);
}

void KesGmReporting::SaveAdWatched(KestroUtils::Models::AdFormat adFormat) {
    _kesGmSessionReporting->SaveAdWatched(adFormat);
}

void KesGmReporting::OnAdvertisingIdReceived() {
    // The id can arrive before initialization, and the first-session test needs the config, so the
    // decision waits. Passing false leaves the sent flag in force.
    KesGmControllerBase::DoAfterInitialized([] {
        KesGmReporting* self = Current();
        if (!self) return;
        if (KesGm::Config() && KesGm::Config()->IsFirstSession()) {
            self->SendAdvertisingId(false);
        } else {
            self->Log.Debug("Not First Session, Skip Advertiser Id Update");
        }
    });
}

void KesGmReporting::OnAuthorizationStatusChanged(IDFAAuthorizationStatus status) {
    // The first change ends the listening whatever its status, so a refusal followed by a later
    // permission does not trigger a send from here.
    _authorizationConnection.Disconnect();
    // A newly allowed id is always sent.
    if (status == IDFAAuthorizationStatus::Authorized) SendAdvertisingId(true);
}

void KesGmReporting::SendAdvertisingId(bool skipAdvertisingIdUpdated) {
    CoroutineController::StartCoroutine(ReportAdvertisingIdCoroutine(skipAdvertisingIdUpdated));
}

engine::Routine KesGmReporting::ReportAdvertisingIdCoroutine(bool skipAdvertisingIdUpdated) {
    KesGmConfig* config = KesGm::Config();
    std::optional<std::string> id = config ? config->AdvertisingId() : std::nullopt;
    // Without a usable id the routine ends with no request and no retry.
    if (!id || id->empty() || *id == KesGmConfig::NoAdvertisingId) co_return;
    // An authorization change calls SendAdvertisingId without waiting for initialization, so this
    // point can be reached early. The report is queued again with the same skip value and starts
    // from the top, reading the id afresh.
    if (!KesGm::IsInitialized()) {
        Log.Error("Kestro GM is NOT initialized yet!", "ReportAdvertisingIdCoroutine");
        KesGm::DoAfterInitialized([skipAdvertisingIdUpdated] {
            if (KesGmReporting* self = Current()) self->SendAdvertisingId(skipAdvertisingIdUpdated);
        });
        co_return;
    }
    // config cannot be null here, because id could only be filled from it. Once an id was
    // accepted, a call with false stops here, while the call with true after an authorization
    // posts again.
    if (!skipAdvertisingIdUpdated && config->IsAdvertisingIdUpdated()) {
        Log.Info("Advertising Id is ALREADY Sent!");
        co_return;
    }
    engine::WebForm form = KesGmRequest::PlayerForm();
    form.AddField("advertiserId", *id);
    Log.Debug("Sending updatePlayerAdvertiserId request");
    KesGmRequest request("/updatePlayerAdvertiserId", form, {.timeout = RequestTimeoutInSeconds});
    co_yield request.SendAndWait();
    // The object may be gone after the yield. Current is static and the comparison reads no
    // member, so it must stay ahead of any use of Log or other members.
    if (Current() != this) co_return;
    if (request.StatusOk()) {
        Log.Debug("Player Advertising Id is updated successfully");
        // The config is looked up again, as the pointer taken before the yield may be stale.
        if (KesGm::Config()) KesGm::Config()->SetIsAdvertisingIdUpdated(true);
        co_return;
    }
    Log.Error("Player Advertising Id could NOT be updated! Retrying...");
    // The retry keeps the skip value and repeats the checks above, so a false call ends quietly if
    // another send succeeded in the meantime. Attempts are not counted: a server that keeps
    // failing is asked again about 10 s after each failure.
    KesGmRequest::RetryLater(&Current, static_cast<float>(_retryInterval),
                             [skipAdvertisingIdUpdated](KesGmReporting& self) {
                                 self.SendAdvertisingId(skipAdvertisingIdUpdated);
                             });
}

void KesGmReporting::UpdatePushToken(const std::string& pushToken, const std::string& oneSignalId) {
    Log.Debug(fmt::format("Token: {}, OneSignalId: {}", pushToken, oneSignalId), "UpdatePushToken");
    // Both strings are captured by value because the caller's references may be gone when
    // initialization completes.
    KesGm::DoAfterInitialized([pushToken, oneSignalId] {
        if (KesGmReporting* self = Current())
            CoroutineController::StartCoroutine(self->UpdatePushTokenRoutine(pushToken, oneSignalId));
    });
}

// The parameters are values so that the coroutine frame owns them across the yield and the retry
// can copy them.
engine::Routine KesGmReporting::UpdatePushTokenRoutine(std::string pushToken, std::string oneSignalId) {
    if (pushToken.empty()) {
        Log.Error("Push token can NOT be empty");
        co_return;
    }
    KesGmConfig* config = KesGm::Config();
    if (config && config->IsPushTokenSent()) {
        Log.Error("PushToken is ALREADY updated!", "UpdatePushTokenRoutine");
        co_return;
    }
    if (!KesGm::IsInitialized()) {
        Log.Error("Kestro GM is NOT initialized yet!", "UpdatePushTokenRoutine");
        co_return;
    }
    engine::WebForm form = KesGmRequest::PlayerForm();
    form.AddField("pushToken", pushToken);
    Log.Debug("Token: " + pushToken, "UpdatePushTokenRoutine");
    KesGmRequest request("/updatePlayerPushAttributes", form, {.timeout = RequestTimeoutInSeconds});
    co_yield request.SendAndWait();
    if (Current() != this) co_return;
    std::optional<Json> result;
    // Stricter than the advertising id report: a 200 whose ServerReturnCode is not 0 also counts
    // as a failure and is retried.
    if (request.StatusOk() && request.ServerResult(result)) {
        Log.Debug("Push Token is updated successfully");
        if (KesGm::Config()) KesGm::Config()->SetIsPushTokenSent(true);
        co_return;
    }
    Log.Error(request.Failure("Push Attributes Update FAILED!"));
    // Going back through UpdatePushToken waits for initialization again and meets the sent flag
    // again, which ends the retry if another call delivered a token during the interval.
    KesGmRequest::RetryLater(
        &Current, static_cast<float>(_retryInterval),
        [pushToken, oneSignalId](KesGmReporting& self) { self.UpdatePushToken(pushToken, oneSignalId); });
}

void KesGmReporting::UpdateAbTestAttributes(int abTestId, int abTestGroup,
                                            std::function<void(bool)> callback) {
    CoroutineController::StartCoroutine(
        UpdateAbTestAttributesCoroutine(abTestId, abTestGroup, std::move(callback)));
}

engine::Routine KesGmReporting::UpdateAbTestAttributesCoroutine(int abTestId, int abTestGroup,
                                                                std::function<void(bool)> callback) {
    if (!KesGm::IsInitialized()) {
        Log.Error("Kestro GM is NOT initialized yet!", "UpdateAbTestAttributesCoroutine");
        co_return;
    }
    engine::WebForm form = KesGmRequest::PlayerForm();
    form.AddField("abTestId", std::to_string(abTestId));
    form.AddField("abTestGroup", std::to_string(abTestGroup));
    Log.Debug("Sending updatePlayerAbTestAttributes request");
    KesGmRequest request("/updatePlayerAbTestAttributes", form, {.timeout = RequestTimeoutInSeconds});
    co_yield request.SendAndWait();
    // After a reset the callback is not called, so a caller must not depend on hearing back.
    if (Current() != this) co_return;
    bool ok = request.StatusOk();
    if (ok) {
        Log.Debug("AB Test Attributes is updated successfully");
    } else {
        Log.Error("AB Test update FAILED!");
    }
    if (callback) callback(ok);
}

void KesGmReporting::Payment(bool isSubscription, const std::string& receipt, bool userInitiated,
                             std::optional<std::string> price, std::optional<std::string> currency,
                             PaymentCallback callback) {
    // Every argument is copied, since the lambda may run long after Payment has returned. The
    // receipt check is inside, so even the refusal of an empty receipt is reported only after
    // initialization.
    KesGm::DoAfterInitialized([=] {
        KesGmReporting* self = Current();
        if (!self) return;
        if (receipt.empty()) {
            self->Log.Error("Receipt is EMPTY!");
            if (callback) callback(false, std::nullopt);
            return;
        }
        self->Log.Debug("Payment is started");
        engine::Routine routine =
            self->PaymentRoutine(isSubscription, receipt, userInitiated, price, currency, callback);
        // Each payment runs on its own; the key lets IsPaymentInProgress ask about the last one.
        static int64_t next = 0;
        // The counter is static and keeps rising across reporters, so keys do not repeat within a
        // run: the first payment gets #1, the next #2.
        self->_paymentRoutine = "KesGmReporting<PaymentRoutine>#" + std::to_string(++next);
        CoroutineController::StartCoroutine(std::move(routine), std::string_view(*self->_paymentRoutine));
    });
}

// False before the first payment. If #2 starts while #1 is running, only #2 is asked about, and
// the answer turns false when #2 ends even if #1 has not.
bool KesGmReporting::IsPaymentInProgress() const {
    return _paymentRoutine && CoroutineController::IsCoroutineRunning(*_paymentRoutine);
}

engine::Routine KesGmReporting::PaymentRoutine(bool isSubscription, std::string receipt, bool userInitiated,
                                               std::optional<std::string> price,
                                               std::optional<std::string> currency,
                                               PaymentCallback callback) {
    if (!KesGm::IsInitialized()) {
        Log.Error("Kestro GM is NOT initialized yet!", "PaymentRoutine");
        co_return;
    }
    Log.Debug(fmt::format("IsSubscription: {}, Price: {}, Currency: {}, UserInitiated: {}", isSubscription,
                          price.value_or(""), currency.value_or(""), userInitiated));
    engine::WebForm form = KesGmRequest::PlayerForm();
    form.AddField("isSubscription", isSubscription ? "1" : "0");
    form.AddField("receipt", receipt);
    // A missing price or currency is left out of the form, not sent as an empty field.
    if (price) form.AddField("price", *price);
    if (currency) form.AddField("currency", *currency);
    form.AddField("userInitiated", userInitiated ? "1" : "0");
    Log.Debug("Sending PAYMENT request");
    // The default switches set no time limit, unlike the other reports here, so the routine waits
    // as long as the transfer takes.
    KesGmRequest request("/payment", form);
    co_yield request.SendAndWait();
    if (Current() != this) co_return;
    // Without a 200 the callback gets no answer object. A 200 refused in its body passes on
    // whatever object ServerResult read, so the caller can look at the server's reason. Neither
    // case is retried.
    if (!request.StatusOk()) {
        Log.Error(request.Rejection("Payment"));
        if (callback) callback(false, std::nullopt);
        co_return;
    }
    std::optional<Json> result;
    if (request.ServerResult(result)) {
        if (callback) callback(true, result);
        Log.Info("Payment APPROVED!");
    } else if (callback) {
        callback(false, result);
    }
}

}  // namespace KestroGM
