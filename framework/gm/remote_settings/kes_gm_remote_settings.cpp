/*
 * Fills a settings map from the handshake answer, or from the copy in the preferences, and answers
 * typed lookups from it. The constructor subscribes to both handshake events; an answer ends both
 * subscriptions, while a waiting or failed status loads the stored copy and still leaves room for
 * a late answer. The map is shared by the whole process, but the received flag belongs to each
 * provider. Lookups go through FindValue, which refuses to read until that flag is set.
 */
#include "framework/gm/remote_settings/kes_gm_remote_settings.h"

#include "engine/core/process_state.h"
#include "engine/prefs/preferences.h"

namespace KestroGM::RemoteSettings {

namespace {
// Built on first use, so code that runs during static initialization can already reach it.
Json& SettingsMap() {
    static Json settings = Json::object();
    return settings;
}
// The constant exists for its initializer, which registers the clearing function during static
// initialization.
const bool kRegistered = engine::ProcessState::Register(&KesGmRemoteSettings::ClearSettings);
}  // namespace

const Json& KesGmRemoteSettings::Settings() {
    return SettingsMap();
}
// Empties only the map. The received flag and the stored copy stay, so lookups on a ready provider
// then give their defaults.
void KesGmRemoteSettings::ClearSettings() {
    SettingsMap() = Json::object();
}

KesGmRemoteSettings::KesGmRemoteSettings() {
    auto& initialized = KesGm::Initialized();
    // The handler captures this, so the connection has to end with the object; the destructor sees
    // to that.
    _onInitialized = engine::ScopedConnection(
        initialized, initialized.Add([this](const Json& parameters, const KesGmGameSettings& gameSettings) {
            OrvGmOnInitialized(parameters, gameSettings);
        }));
    auto& statusChanged = KesGm::StatusChanged();
    _onStatusChanged = engine::ScopedConnection(
        statusChanged,
        statusChanged.Add([this](KesGm::InitializationStatus status) { OrvGmOnStatusChanged(status); }));
}

KesGmRemoteSettings::~KesGmRemoteSettings() {
    Unsubscribe();
}

void KesGmRemoteSettings::Unsubscribe() {
    _onInitialized.Disconnect();
    _onStatusChanged.Disconnect();
}

void KesGmRemoteSettings::OrvGmOnInitialized(const Json& parameters, const KesGmGameSettings&) {
    // Disconnects first, so a provider handles one answer at most and later status changes cannot
    // put the stored copy over it.
    Unsubscribe();
    auto it = parameters.find(_remoteSettingsKey);
    if (it == parameters.end()) {
        Log.Debug("Server did NOT return any RemoteSettings");
        // Without this the provider would never become ready and the game would wait for ever; the
        // stored copy (or the defaults) is what an offline start would use, so use it.
        if (!IsRemoteSettingsReceived()) InitializeOffline();
        return;
    }
    // The same text is parsed now and stored, so a later offline start works from identical input.
    std::string text = KesJson::TextForm(*it);
    SettingsMap() = KesJson::ParseObject(text);
    engine::Preferences::SetString(_remoteSettingsKey, text);
    engine::Preferences::Save();
    // Comes last because it raises RemoteSettingsReceived at once, and listeners read the map from
    // inside that event.
    SetRemoteSettingsReceived(true);
}

void KesGmRemoteSettings::OrvGmOnStatusChanged(KesGm::InitializationStatus status) {
    if (status != KesGm::InitializationStatus::WaitingToConnectInternet &&
        status != KesGm::InitializationStatus::Failed)
        return;
    // Loads the stored copy once only. _onInitialized stays connected, so an answer arriving later
    // replaces these values.
    _onStatusChanged.Disconnect();
    InitializeOffline();
}

void KesGmRemoteSettings::InitializeOffline() {
    if (engine::Preferences::HasKey(_remoteSettingsKey)) {
        SettingsMap() = KesJson::ParseObject(engine::Preferences::GetString(_remoteSettingsKey));
        SetRemoteSettingsReceived(true);
        return;
    }
    // False still lets the provider become ready, so waiting actions run and getters return their
    // defaults.
    SetRemoteSettingsReceived(false);
}

// The result points into the shared map and is invalid once the map is replaced, so use or copy it
// at once.
const Json* KesGmRemoteSettings::FindValue(std::string_view key) const {
    if (!IsRemoteSettingsReceived()) {
        Log.Error("OrvRemoteSettings did NOT received!");
        return nullptr;
    }
    auto it = SettingsMap().find(key);
    return it == SettingsMap().end() ? nullptr : &*it;
}

// A key whose value is JSON null counts as present.
bool KesGmRemoteSettings::HasKey(std::string_view key) const {
    return FindValue(key) != nullptr;
}

int KesGmRemoteSettings::GetInt(std::string_view key, int defaultValue) const {
    const Json* value = FindValue(key);
    if (!value) return defaultValue;
    // The default covers only an absent key or missing settings. With a default of 5, a value that
    // ParseInt32 rejects gives 0, not 5.
    return KesJson::ParseInt32(KesJson::TextForm(*value)).value_or(0);
}

float KesGmRemoteSettings::GetFloat(std::string_view key, float defaultValue) const {
    const Json* value = FindValue(key);
    if (!value) return defaultValue;
    return static_cast<float>(KesJson::ParseDouble(KesJson::TextForm(*value)).value_or(0.0));
}

bool KesGmRemoteSettings::GetBool(std::string_view key, bool defaultValue) const {
    const Json* value = FindValue(key);
    if (!value) return defaultValue;
    // As with the numbers, unparsable text gives false even when the default is true.
    return KesJson::ParseBool(KesJson::TextForm(*value)).value_or(false);
}

std::string KesGmRemoteSettings::GetString(std::string_view key, std::string defaultValue) const {
    const Json* value = FindValue(key);
    if (!value) return defaultValue;
    return KesJson::TextForm(*value);
}

Json KesGmRemoteSettings::GetObject(std::string_view key, Json defaultValue) const {
    const Json* value = FindValue(key);
    // Unlike the scalar getters, a value of the wrong type falls back to the default here.
    if (value && value->is_object()) return *value;
    return defaultValue;
}

}  // namespace KestroGM::RemoteSettings
