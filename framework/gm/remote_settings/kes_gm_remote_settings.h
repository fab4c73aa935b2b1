#pragma once
// The GM implementation of the remote settings: the "settings" text of the handshake answer, kept in the
// preference store under "settings" and read from there when the client starts offline or the handshake
// fails.
#include "engine/core/event.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/remote_settings/kes_remote_settings_provider.h"

namespace KestroGM::RemoteSettings {

class KesGmRemoteSettings : public KesRemoteSettingsProvider {
public:
    static constexpr const char* _remoteSettingsKey = "settings";

    /// Listens to the handshake (KesGm::Initialized and KesGm::StatusChanged).
    KesGmRemoteSettings();
    ~KesGmRemoteSettings() override;

    bool HasKey(std::string_view key) const override;
    int GetInt(std::string_view key, int defaultValue) const override;
    float GetFloat(std::string_view key, float defaultValue) const override;
    bool GetBool(std::string_view key, bool defaultValue) const override;
    std::string GetString(std::string_view key, std::string defaultValue) const override;
    Json GetObject(std::string_view key, Json defaultValue) const override;

    /// Takes the stored copy under "settings" (ready with true), or none (ready with false).
    void InitializeOffline();
    /// The current settings map.
    static const Json& Settings();
    static void ClearSettings();

protected:
    const Json* FindValue(std::string_view key) const override;

private:
    void OrvGmOnInitialized(const Json& parameters, const KesGmGameSettings& gameSettings);
    void OrvGmOnStatusChanged(KesGm::InitializationStatus status);
    void Unsubscribe();

    // Scoped, because the process may end with the provider outliving KesGm's events.
    engine::ScopedConnection _onInitialized;
    engine::ScopedConnection _onStatusChanged;
};

}  // namespace KestroGM::RemoteSettings
