/*
 * Keeps the state of the tracking permission in one process-wide place and answers requests at
 * once where no prompt is needed. The remote switches, the single pending callback and the three
 * events live in function-local statics, while the requested flag, the shown flag and the try
 * count live in preferences. TryToInitiateAuthorization stores its callback and runs it before
 * returning. TriggerRequestAuthorization follows the custom UI switch: it either raises an event
 * for the game or goes on to RequestAuthorization. Initialize has to run before remote values can
 * count, and Reset clears the memory side but leaves the preferences.
 */
#include "framework/gm/kes_gm_idfa_controller.h"

#include <memory>

#include "engine/core/process_state.h"
#include "engine/prefs/preferences.h"
#include "framework/gm/remote_settings/remote_variable.h"

namespace KestroGM {

using engine::Preferences;
using RemoteSettings::RemoteBool;
using RemoteSettings::RemoteInt;

namespace {

// Each switch pairs a remote key with its default. The getters repeat these defaults for the time
// before Initialize, so a change here needs the same change there.
struct Switches {
    RemoteInt interval{"idfaAuthorizationInterval", 3};
    RemoteInt initialThreshold{"idfaAuthorizationInitialThreshold", 1};
    RemoteBool enabled{"idfaAuthorizationEnabled", true};
    RemoteBool withCustomUi{"idfaAuthorizationWithCustomUi", false};
};

// Built on first use, so it can be reached from another static's initialisation without depending
// on the order of the two.
std::unique_ptr<Switches>& TheSwitches() {
    static std::unique_ptr<Switches> switches;
    return switches;
}

std::function<void()>& Callback() {
    static std::function<void()> callback;
    return callback;
}
// Initialising this constant is what hands Reset to ProcessState; without it a process reset would
// keep old switches and handlers.
const bool kRegistered = engine::ProcessState::Register(&KesGmIDFAController::Reset);

}  // namespace

Models::IDFAAuthorizationStatus KesGmIDFAController::IDFAAuthorizationStatus =
    Models::IDFAAuthorizationStatus::NotNecessary;

engine::Event<Models::IDFAAuthorizationStatus>& KesGmIDFAController::AuthorizationStatusChanged() {
    static engine::Event<Models::IDFAAuthorizationStatus> event;
    return event;
}
engine::Event<bool, bool>& KesGmIDFAController::IDFACustomUiAuthorizationInitiated() {
    static engine::Event<bool, bool> event;
    return event;
}
engine::Event<bool, bool, int>& KesGmIDFAController::IDFANativeUiAuthorizationInitiated() {
    static engine::Event<bool, bool, int> event;
    return event;
}

KestroLog::KesLog& KesGmIDFAController::Log() {
    static KestroLog::KesLog log("KesGmIDFAController", KestroLog::DebugLevels::Debug);
    return log;
}

// A repeated call keeps the existing switches; after Reset it builds new ones.
void KesGmIDFAController::Initialize() {
    if (!TheSwitches()) TheSwitches() = std::make_unique<Switches>();
}

// The two flags have no effect here. A callback still pending from before is replaced without
// being run, and the result of IsAuthorizationNeeded is not used.
void KesGmIDFAController::TryToInitiateAuthorization(bool, bool, std::function<void()> callback) {
    Callback() = std::move(callback);
    IsAuthorizationNeeded();
    ExecuteCallback();
}

bool KesGmIDFAController::IsAuthorizationNeeded() {
    Log().Debug("Request Authorization is ONLY avaliable in iOS");
    return false;
}

// With the custom UI on, only the event is raised and the requested flag stays as it was.
void KesGmIDFAController::TriggerRequestAuthorization(bool atStart, bool isInitial) {
    if (!AuthorizationWithCustomUi()) {
        RequestAuthorization(false, false);
        return;
    }
    IDFACustomUiAuthorizationInitiated().Raise(atStart, isInitial);
}

// The flag is stored, so once it is set later calls return early, after a restart too, until it is
// set back to false.
void KesGmIDFAController::RequestAuthorization(bool, bool) {
    if (!AuthorizationEnabled() || IDFAAuthorizationRequested()) return;
    SetIDFAAuthorizationRequested(true);
    IsAuthorizationNeeded();
}

void KesGmIDFAController::ExecuteCallback() {
    // Cleared before it runs, so a callback that starts another attempt keeps that attempt's callback.
    std::function<void()> callback = std::move(Callback());
    Callback() = nullptr;
    if (callback) callback();
}

// Only a stored 1 counts as requested; any other number reads as false.
bool KesGmIDFAController::IDFAAuthorizationRequested() {
    return Preferences::GetInt(_idfaAuthorizationRequestedKey) == 1;
}
void KesGmIDFAController::SetIDFAAuthorizationRequested(bool value) {
    Preferences::SetInt(_idfaAuthorizationRequestedKey, value ? 1 : 0);
    Preferences::Save();
}
bool KesGmIDFAController::IDFAAuthorizationInGameInitialShown() {
    return Preferences::GetInt(_idfaAuthorizationInGameInitialShownKey) == 1;
}
void KesGmIDFAController::SetIDFAAuthorizationInGameInitialShown(bool value) {
    Preferences::SetInt(_idfaAuthorizationInGameInitialShownKey, value ? 1 : 0);
    Preferences::Save();
}
int KesGmIDFAController::IDFAAuthorizationTotalTryCount() {
    return Preferences::GetInt(_idfaAuthorizationTotalTryCountKey, 0);
}
void KesGmIDFAController::SetIDFAAuthorizationTotalTryCount(int value) {
    Preferences::SetInt(_idfaAuthorizationTotalTryCountKey, value);
    Preferences::Save();
}

int KesGmIDFAController::AuthorizationInterval() {
    return TheSwitches() ? TheSwitches()->interval.Value : 3;
}
int KesGmIDFAController::AuthorizationInitialThreshold() {
    return TheSwitches() ? TheSwitches()->initialThreshold.Value : 1;
}
bool KesGmIDFAController::AuthorizationEnabled() {
    return TheSwitches() ? TheSwitches()->enabled.Value : true;
}
bool KesGmIDFAController::AuthorizationWithCustomUi() {
    return TheSwitches() ? TheSwitches()->withCustomUi.Value : false;
}

// Without switches the getters fall back to 3, 1, true and false until Initialize runs again.
void KesGmIDFAController::Reset() {
    TheSwitches().reset();
    Callback() = nullptr;
    IDFAAuthorizationStatus = Models::IDFAAuthorizationStatus::NotNecessary;
    AuthorizationStatusChanged().Clear();
    IDFACustomUiAuthorizationInitiated().Clear();
    IDFANativeUiAuthorizationInitiated().Clear();
}

}  // namespace KestroGM
