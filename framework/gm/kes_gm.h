#pragma once
// The GM client's shared state and its initialization handshake. Everything is static: Construct sets it
// up once per process (the boot controller does it), Initialize starts the handshake, which waits for a
// connection, registers the device and receives the player id, the A/B cell, the server's game settings,
// the server time and the remote settings; a failed handshake is retried every 10 s of real time for ever.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/net/web_form.h"
#include "engine/routines/routine.h"
#include "framework/gm/date_time_extensions.h"
#include "framework/gm/kes_gm_config.h"
#include "framework/gm/kes_gm_game_settings.h"
#include "framework/gm/kes_json.h"
#include "framework/utils/kes_log.h"

namespace engine {
class WebRequest;
}

namespace KestroGM {

namespace RemoteSettings {
class KesRemoteSettingsProvider;
}
class KesGmReporting;
class KesGmSessionReporting;
class KesGmRequest;
class KesGmLiveTune;
class KesGmPlayerProgress;

class KesGm {
public:
    enum class InitializationStatus : int32_t {
        Failed = -1,
        NotStarted = 0,
        Initializing = 1,
        RetryingToSolveConnectionProblems = 2,
        WaitingToConnectInternet = 3,
        Initialized = 5,
    };

    static constexpr double _clientApiVersion = 1.2;
    static constexpr int RetryIntervalInSeconds = 10;
    /// Seconds the first handshake request may take, and every one after a failure.
    static constexpr int FirstRequestTimeoutInSeconds = 5;
    static constexpr int RetryRequestTimeoutInSeconds = 10;
    static constexpr const char* GameSettingsKey = "gameSettings";
    static constexpr const char* ServerTimeKey = "serverTime";

    /// Raised once a handshake succeeds, with the answer map and the merged game settings.
    static engine::Event<const Json&, const KesGmGameSettings&>& Initialized();
    static engine::Event<InitializationStatus>& StatusChanged();
    /// Raised with each GM request just before it is sent, so diagnostics can see (and tests can adjust)
    /// what goes out. The form itself is already encoded into the request.
    static engine::Event<engine::WebRequest&>& RequestPrepared();
    static KestroLog::KesLog& Log();

    /// Sets up the shared state: the game settings, then the reporting, live-tune and progress objects.
    static void Construct(const KesGmGameSettings& gameSettings);
    /// Starts the handshake with this configuration (see the type's comment).
    static void Initialize(std::shared_ptr<KesGmConfig> config);
    /// For a client without GM settings: keeps the configuration (the device's identity and dates), says
    /// once in the log that there is no server, and makes the remote settings ready from their stored copy,
    /// as an offline start does; no request is ever sent.
    static void StartOffline(std::shared_ptr<KesGmConfig> config);
    /// The form every GM request starts from: clientApiVersion, secretKey, gameId.
    static engine::WebForm CreateRequest();
    /// Runs the action now when initialized, otherwise once at the Initialized event.
    static void DoAfterInitialized(std::function<void(const Json&, const KesGmGameSettings&)> action);
    static void DoAfterInitialized(std::function<void()> action);
    /// Opens this game's store page with the desktop's URL opener.
    static void OpenStorePage();
    /// The store page OpenStorePage opens.
    static std::string StorePageUrl();
    /// UTC now, corrected by the server's clock once initialized.
    static KestroUtils::DateTime ServerTimeNow();

    /// The tracker's base URL from the GM settings; empty when the client is not configured.
    static std::string KesGmTrackerUrl();
    /// Whether GM settings were given (a settings file was read).
    static bool IsConfigured();

    static KesGmReporting* Reporting();
    /// The reporting's session reporter; null before it is made.
    static KesGmSessionReporting* SessionReporting();
    static KesGmLiveTune* LiveTune();
    static KesGmPlayerProgress* PlayerProgress();
    /// Created on first read; lives until Reset.
    static RemoteSettings::KesRemoteSettingsProvider& RemoteSettings();
    static KesGmGameSettings& GameSettings();
    /// The configuration given to Initialize; null before.
    static KesGmConfig* Config();
    static int64_t PlayerId();
    static bool IsInitialized() { return PlayerId() != 0; }
    static InitializationStatus Status();
    static void SetStatus(InitializationStatus status);
    /// The last answer map of the handshake; an empty map before one.
    static const Json& Parameters();

    /// Forgets all of the state above and every handler of its events (a new runtime in tests, or a
    /// cleared store).
    static void Reset();

private:
    static engine::Routine InitializeRoutine();
    static void SetServerTime(KestroUtils::DateTime serverTime);
    static void Fail(const KesGmRequest& request);

    // The writes of the parts that stand on the shared state: the handshake, the offline start and Reset.
    static std::shared_ptr<KesGmConfig> SharedConfig();
    static void SetConfig(std::shared_ptr<KesGmConfig> config);
    static void SetParameters(Json parameters);
    static void SetPlayerId(int64_t playerId);
    static void ForgetState();
};

const char* ToString(KesGm::InitializationStatus status);

}  // namespace KestroGM
