/*
 * Keeps the identity and dates that the handshake sends, backed by the preferences so that they
 * outlast the process. The constructor settles the device id, detects a first launch and asks for
 * the advertising id, whose answer passes through OnAdvertisingIdReceived before construction
 * ends. Most getters read the preferences afresh, and the setters save at once, so several
 * instances share the stored values. Device model, system and language are read once per instance.
 */
#include "framework/gm/kes_gm_config.h"

#include "engine/core/process_state.h"
#include "engine/platform/application.h"
#include "engine/prefs/preferences.h"
#include "framework/gm/device_utility.h"
#include "framework/gm/kes_json.h"

namespace KestroGM {

using engine::Preferences;
using KestroUtils::DateTime;
using KestroUtils::DateTimeExtensions;

namespace {

// A missing key reads as false, and so does any stored number other than 1.
bool ReadFlag(const char* key) {
    return Preferences::GetInt(key, 0) == 1;
}
void WriteFlag(const char* key, bool value) {
    Preferences::SetInt(key, value ? 1 : 0);
    Preferences::Save();
}

// A missing or unreadable date reads as the current time and is not written back, so each later
// call gives a newer time.
DateTime ReadDate(const char* key) {
    if (Preferences::HasKey(key))
        if (auto date = DateTimeExtensions::ParseDate(Preferences::GetString(key))) return *date;
    return DateTimeExtensions::UtcNow();
}

// Once a process: the version does not change while it runs.
bool& VersionReported() {
    static bool reported = false;
    return reported;
}
const bool kRegistered = engine::ProcessState::Register(+[] { VersionReported() = false; });

}  // namespace

engine::Event<>& KesGmConfig::AdvertisingIdReceived() {
    static engine::Event<> event;
    return event;
}
const bool kEventRegistered =
    engine::ProcessState::Register(+[] { KesGmConfig::AdvertisingIdReceived().Clear(); });
// SimulatePlatform is static and outlives any one configuration, so it needs its own reset.
const bool kPlatformRegistered = engine::ProcessState::Register(+[] { KesGmConfig::SimulatePlatform = 0; });

KesGmConfig::KesGmConfig(int gameId, std::string secretKey)
    : _gameId(gameId), _secretKey(std::move(secretKey)) {
    _deviceId = SavedDeviceId();
    // The device is asked only when nothing is stored; from then on the saved id is used, even if
    // the device would later answer differently.
    if (_deviceId.empty()) {
        _deviceId = KestroUtils::DeviceUtility::GetDeviceUniqueId();
        SetSavedDeviceId(_deviceId);
    }
    _language = KestroUtils::DeviceUtility::GetSystemLanguage();
    _deviceModel = KestroUtils::DeviceUtility::GetDeviceModel();
    _deviceOs = KestroUtils::DeviceUtility::GetDeviceOs();
    // Only the presence of the key counts, not its value. A second configuration built in the same
    // process therefore no longer sees a first session.
    if (Preferences::HasKey(IsFirstSessionKey)) {
        _isFirstSession = false;
    } else {
        _isFirstSession = true;
        // Not saved on its own; SetInitialLaunchTime on the next line calls Save.
        Preferences::SetInt(IsFirstSessionKey, 0);
        SetInitialLaunchTime(DateTimeExtensions::UtcNow());
    }
    auto answer = KestroUtils::DeviceUtility::RequestAdvertisingId();
    // May raise AdvertisingIdReceived while the object is still being constructed, so only
    // handlers added beforehand hear it.
    OnAdvertisingIdReceived(answer.advertisingId, answer.trackingEnabled, answer.error);
}

int KesGmConfig::PlatformId() const {
    return SimulatePlatform;
}

// No value means that no id is stored, which differs from a stored empty one; the handshake sends
// neither.
std::optional<std::string> KesGmConfig::AdvertisingId() const {
    if (!Preferences::HasKey(AdvertisingIdKey)) return std::nullopt;
    return Preferences::GetString(AdvertisingIdKey);
}

void KesGmConfig::SetAdvertisingId(const std::optional<std::string>& value) {
    if (value)
        Preferences::SetString(AdvertisingIdKey, *value);
    else
        Preferences::DeleteKey(AdvertisingIdKey);
    Preferences::Save();
}

std::optional<std::string> KesGmConfig::PushToken() const {
    if (!Preferences::HasKey(PushTokenKey)) return std::nullopt;
    return Preferences::GetString(PushTokenKey);
}

void KesGmConfig::SetPushToken(const std::string& value) {
    Preferences::SetString(PushTokenKey, value);
    Preferences::Save();
}

// Each handshake attempt asks for the version, so a bad one is logged once per process instead of
// at every retry.
float KesGmConfig::ClientVersion() const {
    const std::string& version = engine::Application::Version();
    if (auto value = KesJson::ParseDouble(version)) return static_cast<float>(*value);
    if (!VersionReported()) {
        VersionReported() = true;
        Log.Error("Application version \"" + version + "\" is not a decimal number; it counts as 0.");
    }
    return 0;
}

// Whole days, cut toward zero: 23 hours after the first launch gives 0 and 47 hours gives 1. It
// turns negative if the device clock is set back by a day or more. An unreadable launch date gives
// 0.
int KesGmConfig::UserAge() const {
    auto age = DateTimeExtensions::UtcNow() - InitialLaunchTime();
    return static_cast<int>(std::chrono::duration_cast<std::chrono::days>(age).count());
}

DateTime KesGmConfig::InitialLaunchTime() const {
    return ReadDate(InitialLaunchTimeKey);
}

void KesGmConfig::SetInitialLaunchTime(DateTime value) {
    Preferences::SetString(InitialLaunchTimeKey, DateTimeExtensions::ToLongDateString(value));
    Preferences::Save();
}

// Before the first SetLastActiveAt this is the current time, so the time since last activity comes
// out as about zero.
DateTime KesGmConfig::LastActiveAt() const {
    return ReadDate(LastActiveAtKey);
}

void KesGmConfig::SetLastActiveAt(DateTime value) {
    Preferences::SetString(LastActiveAtKey, DateTimeExtensions::ToLongDateString(value));
    Preferences::Save();
}

bool KesGmConfig::IsAttributionUpdated() const {
    return ReadFlag(IsAttributionUpdatedKey);
}
void KesGmConfig::SetIsAttributionUpdated(bool value) {
    WriteFlag(IsAttributionUpdatedKey, value);
}
bool KesGmConfig::IsPushTokenSent() const {
    return ReadFlag(IsPushTokenSentKey);
}
void KesGmConfig::SetIsPushTokenSent(bool value) {
    WriteFlag(IsPushTokenSentKey, value);
}
std::string KesGmConfig::SavedDeviceId() const {
    return Preferences::GetString(DeviceIdKey);
}
void KesGmConfig::SetSavedDeviceId(const std::string& value) {
    Preferences::SetString(DeviceIdKey, value);
    Preferences::Save();
}
bool KesGmConfig::IsAdvertisingIdUpdated() const {
    return ReadFlag(AdvertisingIdUpdatedKey);
}
void KesGmConfig::SetIsAdvertisingIdUpdated(bool value) {
    WriteFlag(AdvertisingIdUpdatedKey, value);
}

// trackingEnabled is only logged; the id alone decides what is stored.
void KesGmConfig::OnAdvertisingIdReceived(const std::string& advertisingId, bool trackingEnabled,
                                          const std::string& /*error*/) {
    Log.Debug("Advertising Id Received. Id: " + advertisingId +
              ", TrackingEnabled: " + (trackingEnabled ? "True" : "False"));
    // Set for either outcome: it tells that an answer came, not that there is an id.
    IsAdvertisingIdReceived = true;
    if (advertisingId == NoAdvertisingId) {
        // Removes an id stored by an earlier launch as well, and raises no event.
        SetAdvertisingId(std::nullopt);
        return;
    }
    // Stored before the event is raised, so handlers that call AdvertisingId() read the new value.
    SetAdvertisingId(advertisingId);
    AdvertisingIdReceived().Raise();
}

}  // namespace KestroGM
