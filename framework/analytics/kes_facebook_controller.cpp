/*
 * Brings up the Facebook SDK and holds back activation until the tracking flag is decided.
 * Initialize reaches OnInitialize directly or through the SDK's init callback. OnInitialize then
 * sets the flag and activates, or, while the user's choice is open, subscribes to the status
 * change and leaves both steps to OnAuthorizationStatusChanged. On each path the flag is set
 * before ActivateApp.
 */
#include "framework/analytics/kes_facebook_controller.h"

#include "engine/runtime/runtime.h"
#include "framework/analytics/analytics_sdk.h"
#include "framework/gm/kes_gm_idfa_controller.h"

namespace KestroFacebook {

using KestroAnalytics::AnalyticsSdks;
using KestroGM::KesGmIDFAController;
using KestroGM::Models::IDFAAuthorizationStatus;

KestroLog::KesLog& KesFacebookController::_log() {
    static KestroLog::KesLog log("KesFacebookController", KestroLog::DebugLevels::Debug);
    return log;
}

void KesFacebookController::Initialize() {
    // An SDK that is already running is not started again, but it still needs the tracking flag
    // and the activation, hence the direct call to OnInitialize.
    if (AnalyticsSdks::Facebook().IsInitialized()) {
        OnInitialize();
        _log().Debug("Facebook SDK is already INITIALIZED!", "Initialize");
        return;
    }
    _log().Debug("Initializing Facebook SDK", "Initialize");
    AnalyticsSdks::Facebook().Init(&InitCallback, &OnHideUnity);
}

void KesFacebookController::InitCallback() {
    bool initialized = AnalyticsSdks::Facebook().IsInitialized();
    _log().Debug(std::string("Facebook initialize result: ") + (initialized ? "True" : "False"));
    if (initialized) {
        OnInitialize();
    } else {
        // After a failed start neither the tracking flag nor the activation is sent, and nothing
        // here tries again.
        _log().Error("Failed to Initialize the Facebook SDK");
    }
}

void KesFacebookController::OnHideUnity(bool isGameShown) {
    // The SDK can call this while no runtime exists, and then there is no clock to change.
    if (engine::Runtime::Exists()) engine::Runtime::Current().clock().SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

void KesFacebookController::OnInitialize() {
    if (KesGmIDFAController::IsAuthorizationNeeded()) {
        IDFAAuthorizationStatus status = KesGmIDFAController::IDFAAuthorizationStatus;
        if (status == IDFAAuthorizationStatus::NotDetermined) {
            _log().Debug("Wait for authorization!");
            KesGmIDFAController::AuthorizationStatusChanged().Add(&OnAuthorizationStatusChanged);
            return;
        }
        // Any status other than Authorized turns tracking off; the undetermined one has already
        // returned above.
        bool authorized = status == IDFAAuthorizationStatus::Authorized;
        _log().Debug(std::string("AdvertiserTrackingEnabled: ") + (authorized ? "True" : "False"));
        AnalyticsSdks::Facebook().SetAdvertiserTrackingEnabled(authorized);
    } else {
        // Where no authorization is needed there is no status to consult, so tracking is enabled
        // outright.
        AnalyticsSdks::Facebook().SetAdvertiserTrackingEnabled(true);
    }
    ActivateApp();
}

void KesFacebookController::OnAuthorizationStatusChanged(IDFAAuthorizationStatus status) {
    // The handler unsubscribes itself first, so one answer leads to one activation and later
    // status changes are not followed here.
    KesGmIDFAController::AuthorizationStatusChanged().Remove(&OnAuthorizationStatusChanged);
    bool authorized = status == IDFAAuthorizationStatus::Authorized;
    _log().Debug(std::string("FacebookAdvertiserTrackingEnabled: ") + (authorized ? "True" : "False"));
    AnalyticsSdks::Facebook().SetAdvertiserTrackingEnabled(authorized);
    ActivateApp();
}

void KesFacebookController::ActivateApp() {
    AnalyticsSdks::Facebook().ActivateApp();
    _log().Info("Facebook activated");
}

}  // namespace KestroFacebook
