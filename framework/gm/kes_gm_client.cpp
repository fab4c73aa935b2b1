// KesGm's parts that stand on its shared state: the reporters and the remote settings it builds and
// resets, and the handshake that feeds them.
#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/net/web_request.h"
#include "framework/gm/internet_connection_controller.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_live_tune.h"
#include "framework/gm/kes_gm_player_progress.h"
#include "framework/gm/kes_gm_reporting.h"
#include "framework/gm/kes_gm_request.h"
#include "framework/gm/remote_settings/kes_gm_remote_settings.h"
#include "framework/routines/coroutine_controller.h"

namespace KestroGM {

using KestroCoroutine::CoroutineController;
using KestroUtils::DateTimeExtensions;
using KestroUtils::InternetConnectionController;

namespace {

// The objects built on top of the shared state. Construct makes three of them and the remote
// settings are made on first use; KesGm hands out plain pointers and references, which end with
// these owners.
struct Parts {
    std::unique_ptr<KesGmReporting> reporting;
    std::unique_ptr<KesGmLiveTune> liveTune;
    std::unique_ptr<RemoteSettings::KesGmRemoteSettings> remoteSettings;
    std::unique_ptr<KesGmPlayerProgress> playerProgress;
    // Set by the first failure and kept until Reset; it selects the longer timeout and the
    // retrying status.
    bool failedOnce = false;
    bool toldNotConfigured = false;
};

Parts& P() {
    static Parts parts;
    return parts;
}

// What a success answer must carry before any of it is taken: a whole-number playerId, an abTestGroup
// beside an abTestId (both 32-bit whole numbers) and, when given, a whole-number serverTime.
struct HandshakeAnswer {
    int64_t playerId = 0;
    std::optional<std::pair<int, int>> abTest;
    std::optional<int64_t> serverTime;
};

// Accepts 12 and, if ParseInt64 takes it, "12"; a fraction, a boolean or null gives nothing.
std::optional<int64_t> WholeNumber(const Json& value) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_string()) return KesJson::ParseInt64(value.get<std::string>());
    return std::nullopt;
}

// Checks the whole answer before the caller stores any of it, and fills in problem only on
// refusal. An abTestId of 7 with group 2 gives the pair {7, 2}; 7 without a group is refused,
// while a group without an abTestId is ignored.
std::optional<HandshakeAnswer> ReadAnswer(const Json& answer, std::string& problem) {
    HandshakeAnswer out;
    auto playerId = answer.find("playerId");
    // Stricter than the other fields: a playerId sent as a string is refused.
    if (playerId == answer.end() || !playerId->is_number_integer()) {
        problem = "the answer carries no whole-number playerId";
        return std::nullopt;
    }
    out.playerId = playerId->get<int64_t>();
    if (auto abTestId = answer.find("abTestId"); abTestId != answer.end()) {
        auto abTestGroup = answer.find("abTestGroup");
        auto id = WholeNumber(*abTestId);
        auto group = abTestGroup == answer.end() ? std::nullopt : WholeNumber(*abTestGroup);
        // The range is checked before the casts to int below; 3000000000, for one, exceeds
        // INT32_MAX (2147483647) and would otherwise change value.
        auto fits = [](std::optional<int64_t> v) { return v && *v >= INT32_MIN && *v <= INT32_MAX; };
        if (!fits(id) || !fits(group)) {
            problem = "the answer's abTestId comes without a whole-number abTestGroup";
            return std::nullopt;
        }
        out.abTest = std::pair{static_cast<int>(*id), static_cast<int>(*group)};
    }
    if (auto serverTime = answer.find(KesGm::ServerTimeKey); serverTime != answer.end()) {
        out.serverTime = WholeNumber(*serverTime);
        if (!out.serverTime) {
            problem = "the answer's serverTime is not a whole number";
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

// Calling it again replaces the three objects, so pointers obtained earlier from Reporting(),
// LiveTune() or PlayerProgress() must not be kept.
void KesGm::Construct(const KesGmGameSettings& gameSettings) {
    GameSettings() = gameSettings;
    P().reporting = std::make_unique<KesGmReporting>();
    P().liveTune = std::make_unique<KesGmLiveTune>();
    P().playerProgress = std::make_unique<KesGmPlayerProgress>(gameSettings.PersistentProgressEnabled);
}

// Also the entry point of each retry, so a retry passes the same checks and waits for a connection
// again. Connectivity starts out as false: until InternetConnectionController has reported a
// connection, the handshake stays queued.
void KesGm::Initialize(std::shared_ptr<KesGmConfig> config) {
    if (IsInitialized()) {
        Log().Error("Already initialized!", "Initialize");
        return;
    }
    SetConfig(std::move(config));
    if (!Config() || Config()->GameId() == 0) {
        Log().Error("Please change default gameId to a valid value!");
        return;
    }
    if (!InternetConnectionController::HasConnection())
        SetStatus(InitializationStatus::WaitingToConnectInternet);
    InternetConnectionController::DoAfterConnectionAvailable([] {
        Log().Debug("Initialization is started");
        SetStatus(InitializationStatus::Initializing);
        CoroutineController::StartCoroutine(InitializeRoutine());
    });
}

void KesGm::StartOffline(std::shared_ptr<KesGmConfig> config) {
    SetConfig(std::move(config));
    if (!P().toldNotConfigured) {
        P().toldNotConfigured = true;
        engine::Log::Warning("GM client is not configured (no usable GM settings); the game runs offline.");
    }
    // Called for its side effect: it creates the provider that the next line reaches through the
    // owner, because the returned base reference is not the concrete type.
    RemoteSettings();
    P().remoteSettings->InitializeOffline();
}

engine::Routine KesGm::InitializeRoutine() {
    // Checked again because the start may have been queued for a connection, and another handshake
    // can have finished meanwhile.
    if (IsInitialized()) {
        Log().Error("Already initialized!", "InitializeRoutine");
        co_return;
    }
    // The advertising-id wait belongs to iOS only; this platform never waits for it.
    std::shared_ptr<KesGmConfig> config = SharedConfig();
    Log().Debug(fmt::format(
        "Initialize: \nGameId: {}\nPlatform: {}\nDeviceId: {}\nAdvertisingId: {}\nUserAge: {}\n"
        "Lang: {}\nDeviceModel: {}\nDeviceOs: {}",
        config->GameId(), config->PlatformId(), config->DeviceId(), config->AdvertisingId().value_or(""),
        config->UserAge(), config->Language(), config->DeviceModel(), config->DeviceOs()));

    engine::WebForm form = CreateRequest();
    form.AddField("platform", std::to_string(config->PlatformId()));
    form.AddField("environment", std::to_string(config->Environment()));
    form.AddField("deviceId", config->DeviceId());
    form.AddField("userAge", std::to_string(config->UserAge()));
    form.AddField("lang", config->Language());
    form.AddField("deviceModel", config->DeviceModel());
    form.AddField("deviceOs", config->DeviceOs());
    form.AddField("clientVersion", KesJson::FormatNumber(config->ClientVersion()));
    std::optional<std::string> advertiserId = config->AdvertisingId();
    // Remembered across the request, so the id is marked as delivered only if this very form
    // carried it, whatever the stored id is by then.
    bool sentAdvertiserId = advertiserId && !advertiserId->empty();
    if (sentAdvertiserId) form.AddField("advertiserId", *advertiserId);
    form.AddField("refSource", KesGmConfig::GetNonEmptyRefSource());
    form.AddField("adjustId", "NotIntegrated");

    Log().Debug("Sending INITIALIZATION request to server: " + KesGmTrackerUrl());
    // Initialize has just set Initializing, so a retry passes through both statuses.
    if (P().failedOnce) SetStatus(InitializationStatus::RetryingToSolveConnectionProblems);
    KesGmRequest request(
        "/initialize", form,
        {.timeout = P().failedOnce ? RetryRequestTimeoutInSeconds : FirstRequestTimeoutInSeconds,
         .chunkedTransfer = false,
         .maxAnswerBytes = engine::WebRequest::kDefaultMaxAnswerBytes});
    // Other code runs while this waits, and the shared configuration may be replaced; the local
    // shared pointer keeps the one used here alive.
    co_yield request.SendAndWait();
    Log().Debug("Received initialization response.");

    std::optional<Json> result;
    // ServerResult is asked only when the status is good. If it then fails but still filled in a
    // result, that answer is kept, so Parameters() can show what the server said.
    if (!request.StatusOk() || !request.ServerResult(result)) {
        if (result) SetParameters(*result);
        Fail(request);
        co_return;
    }
    std::string problem;
    std::optional<HandshakeAnswer> answer = ReadAnswer(*result, problem);
    if (!answer) {
        Log().Error("Initialization answer refused: " + problem + ".", "InitializeRoutine");
        Fail(request);
        co_return;
    }

    SetParameters(std::move(*result));
    const Json& parameters = Parameters();
    // From here IsInitialized() is true. SetServerTime and the Initialized handlers below depend
    // on that, so this must stay ahead of them.
    SetPlayerId(answer->playerId);
    if (answer->abTest) {
        config->AbTestId = answer->abTest->first;
        config->AbTestGroup = answer->abTest->second;
    }
    if (sentAdvertiserId) config->SetIsAdvertisingIdUpdated(true);
    // The contains check is required: operator[] on a const object must not be given a missing
    // key.
    std::string settingsText =
        parameters.contains(GameSettingsKey) ? KesJson::TextForm(parameters[GameSettingsKey]) : "";
    GameSettings().CopyFrom(KesGmGameSettings::FromJson(settingsText));
    // Without a serverTime the difference keeps its value, 0 at first, and ServerTimeNow then
    // equals the device's UTC time.
    if (answer->serverTime) SetServerTime(DateTimeExtensions::FromUnixTimestamp(*answer->serverTime));

    // A handler may reset the client's state; the copy keeps what it reads alive.
    Json snapshot = parameters;
    // Raised before the status changes: these handlers find IsInitialized() true while Status()
    // still shows the handshake in progress.
    Initialized().Raise(snapshot, GameSettings());
    SetStatus(InitializationStatus::Initialized);
    Log().Debug("Initialization to GM server completed! PlayerId: " + std::to_string(PlayerId()),
                "InitializeRoutine");
}

// Schedules the next attempt 10 s ahead. If the first request times out after 5 s, the second
// starts at about 15 s; with its 10 s timeout, the third starts at about 35 s.
void KesGm::Fail(const KesGmRequest& request) {
    Log().Error(request.Failure("Initialization FAILED!"));
    P().failedOnce = true;
    // The configuration is looked up when the delay ends, so a retry uses whichever one is set by
    // then.
    CoroutineController::DoAfterGivenTime(static_cast<float>(RetryIntervalInSeconds),
                                          [] { Initialize(SharedConfig()); });
    SetStatus(InitializationStatus::Failed);
}

KesGmReporting* KesGm::Reporting() {
    return P().reporting.get();
}

KesGmSessionReporting* KesGm::SessionReporting() {
    // Does not create the session reporter; both a missing reporting object and a missing session
    // reporter give null.
    return P().reporting ? P().reporting->SessionReportingIfCreated() : nullptr;
}

KesGmLiveTune* KesGm::LiveTune() {
    return P().liveTune.get();
}

KesGmPlayerProgress* KesGm::PlayerProgress() {
    return P().playerProgress.get();
}

RemoteSettings::KesRemoteSettingsProvider& KesGm::RemoteSettings() {
    if (!P().remoteSettings) P().remoteSettings = std::make_unique<RemoteSettings::KesGmRemoteSettings>();
    return *P().remoteSettings;
}

void KesGm::Reset() {
    // The provider unsubscribes from the events in its destructor, so it goes before they are cleared.
    P().remoteSettings.reset();
    // Also clears failedOnce and toldNotConfigured, so the next handshake starts with the short
    // timeout and the offline warning can appear again.
    P() = Parts{};
    ForgetState();
    RemoteSettings::KesGmRemoteSettings::ClearSettings();
    Initialized().Clear();
    StatusChanged().Clear();
    RequestPrepared().Clear();
}

}  // namespace KestroGM
