/*
 * Keeps typed values in step with the remote settings. Each concrete constructor stores its
 * default and calls Attach, which tries an update and then listens for RemoteSettingsReceived.
 * TryUpdateValue checks that settings and key are present, lets the type's UpdateValue read
 * through the matching getter, and then raises ValueUpdated.
 */
#include "framework/gm/remote_settings/remote_variable.h"

#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_json.h"
#include "framework/gm/remote_settings/kes_remote_settings_provider.h"

namespace KestroGM::RemoteSettings {

RemoteVariable::RemoteVariable(std::string remoteKey) : RemoteKey(std::move(remoteKey)) {}

RemoteVariable::~RemoteVariable() = default;

void RemoteVariable::Attach() {
    // With an empty key the variable neither reads nor listens, so it works as a plain local
    // value.
    if (RemoteKey.empty()) return;
    // Settings that arrived before this variable existed were already announced, so they have to
    // be fetched here.
    TryUpdateValue(false);
    auto& received = KesGm::RemoteSettings().RemoteSettingsReceived;
    _connection = engine::ScopedConnection(received, received.Add(this, &RemoteVariable::TryUpdateValue));
}

void RemoteVariable::TryUpdateValue(bool) {
    auto& provider = KesGm::RemoteSettings();
    if (!provider.IsRemoteSettingsReceived()) return;
    // A missing key leaves Value alone: it keeps the default, or the last value taken from earlier
    // settings.
    if (!provider.HasKey(RemoteKey)) {
        _log.Error("Key: '" + RemoteKey + "' does not exist in OrvRemoteSettings.");
        return;
    }
    UpdateValue();
    IsUpdated = true;
    ValueUpdated.Raise();
}

RemoteInt::RemoteInt(std::string remoteKey, int defaultValue)
    : RemoteValue(std::move(remoteKey), defaultValue) {
    // Called here and not in the base constructor, where the virtual UpdateValue could not yet
    // reach this class.
    Attach();
}
std::string RemoteInt::ConvertToString() const {
    return std::to_string(Value);
}
void RemoteInt::UpdateValue() {
    // The 0 is not DefaultValue. TryUpdateValue has already confirmed the key, so it matters only
    // when UpdateValue is called directly.
    Value = KesGm::RemoteSettings().GetInt(RemoteKey, 0);
}

RemoteFloat::RemoteFloat(std::string remoteKey, float defaultValue)
    : RemoteValue(std::move(remoteKey), defaultValue) {
    Attach();
}
std::string RemoteFloat::ConvertToString() const {
    return KesJson::FormatNumber(Value);
}
void RemoteFloat::UpdateValue() {
    Value = KesGm::RemoteSettings().GetFloat(RemoteKey, 0);
}

RemoteBool::RemoteBool(std::string remoteKey, bool defaultValue)
    : RemoteValue(std::move(remoteKey), defaultValue) {
    Attach();
}
std::string RemoteBool::ConvertToString() const {
    return Value ? "True" : "False";
}
void RemoteBool::UpdateValue() {
    Value = KesGm::RemoteSettings().GetBool(RemoteKey, false);
}

RemoteString::RemoteString(std::string remoteKey, std::string defaultValue)
    : RemoteValue(std::move(remoteKey), std::move(defaultValue)) {
    Attach();
}
std::string RemoteString::ConvertToString() const {
    return Value;
}
void RemoteString::UpdateValue() {
    Value = KesGm::RemoteSettings().GetString(RemoteKey, "");
}

}  // namespace KestroGM::RemoteSettings
