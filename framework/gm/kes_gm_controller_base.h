#pragma once
// The boot controller: the scene object that starts the GM client and the gate the game waits on. The
// gate opens once the remote settings are usable: after a successful handshake, or from the stored copy
// when the device is offline, the handshake failed, or no GM server is configured at all.
#include <functional>
#include <optional>

#include "engine/core/event.h"
#include "framework/gm/game_settings.h"
#include "framework/gm/remote_settings/remote_variable.h"
#include "framework/utils/kes_log.h"
#include "framework/utils/singleton_behaviour.h"

namespace KestroGM {

class KesGmControllerBase : public KestroUtils::SingletonBehaviour<KesGmControllerBase> {
public:
    static engine::Event<>& Initialized();
    static engine::Event<bool>& PauseStateChanged();
    static engine::Event<bool>& FocusStateChanged();
    static engine::Event<>& ApplicationQuit();
    static engine::Event<>& UpdateRequired();
    static engine::Event<int, int>& ResolutionChanged();

    static bool IsInitialized();
    static void SetIsInitialized(bool value);
    /// Runs the action now when the gate is open, otherwise once when it opens.
    static void DoAfterInitialized(std::function<void()> action);
    /// None before the client is initialized; else whether the server wants a newer client.
    static std::optional<bool> IsUpdateRequired();
    static constexpr const char* IsCustomBuildNumberUsageForcedKey = "IsCustomBuildNumberUsageForced";
    static constexpr const char* CustomBuildNumberKey = "CustomBuildNumber";
    /// Persisted switch for a build number chosen by hand; nothing in the client reads it.
    static bool IsCustomBuildNumberUsageForced();
    static void SetIsCustomBuildNumberUsageForced(bool value);
    /// The build number chosen by hand; 0 when none was stored.
    static float CustomBuildNumber();
    static void SetCustomBuildNumber(float value);
    /// Closes the gate and forgets its handlers (a new runtime).
    static void Reset();

    /// `_gameSettings` is set by the scene (its AppStoreId and PersistentProgressEnabled). The GM server's
    /// game id and secret key are not scene fields: they come from the GM settings file.
    void Configure(engine::Archive& a) override;
    void OnAwake() override;
    void Start() override;
    void OnApplicationPause(bool pauseStatus) override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;
    virtual void OnQualitySettingsApplied(int qualitySetting);

    GameSettings _gameSettings;
    /// Whether to ask for tracking authorisation right after readiness.
    RemoteSettings::RemoteBool IdfaAuthenticationOnInitialize{"idfaAuthenticationOnInitialize", true};
    KestroLog::KesLog Log{"KesGmControllerBase", KestroLog::DebugLevels::Debug};

protected:
    /// The component's class name for the log.
    virtual const char* LogName() const { return "KesGmControllerBase"; }

private:
    void Initialize();
    void AfterReady();

    bool _firstFrame = true;
    engine::EventToken _qualityToken;
};

}  // namespace KestroGM
