#include "framework/gm/kes_gm.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/net/web_request.h"
#include "engine/platform/application.h"
#include "framework/gm/internet_connection_controller.h"
#include "framework/gm/kes_gm_helper.h"
#include "framework/gm/kes_gm_live_tune.h"
#include "framework/gm/kes_gm_player_progress.h"
#include "framework/gm/kes_gm_reporting.h"
#include "framework/gm/kes_gm_server_settings.h"
#include "framework/gm/remote_settings/kes_gm_remote_settings.h"
#include "framework/gm/url_opener.h"
#include "framework/routines/coroutine_controller.h"

namespace KestroGM {

using KestroCoroutine::CoroutineController;
using KestroUtils::DateTime;
using KestroUtils::DateTimeExtensions;
using KestroUtils::InternetConnectionController;

namespace {

struct State {
    std::unique_ptr<KesGmReporting> reporting;
    std::unique_ptr<KesGmLiveTune> liveTune;
    std::unique_ptr<RemoteSettings::KesGmRemoteSettings> remoteSettings;
    std::unique_ptr<KesGmPlayerProgress> playerProgress;
    int64_t playerId = 0;
    KesGm::InitializationStatus status = KesGm::InitializationStatus::NotStarted;
    bool failedOnce = false;
    Json parameters = Json::object();
    KesGmGameSettings gameSettings;
    KestroUtils::TimeSpan serverClientTimeDiff{0};
    DateTime serverTime = DateTimeExtensions::MinValue();
    std::shared_ptr<KesGmConfig> config;
    bool toldNotConfigured = false;
};

State& S() {
    static State state;
    return state;
}

// What a success answer must carry before any of it is taken: a whole-number playerId, an abTestGroup
// beside an abTestId (both 32-bit whole numbers) and, when given, a whole-number serverTime.
struct HandshakeAnswer {
    int64_t playerId = 0;
    std::optional<std::pair<int, int>> abTest;
    std::optional<int64_t> serverTime;
};

std::optional<int64_t> WholeNumber(const Json& value) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_string()) return KesJson::ParseInt64(value.get<std::string>());
    return std::nullopt;
}

std::optional<HandshakeAnswer> ReadAnswer(const Json& answer, std::string& problem) {
    HandshakeAnswer out;
    auto playerId = answer.find("playerId");
    if (playerId == answer.end() || !playerId->is_number_integer()) {
        problem = "the answer carries no whole-number playerId";
        return std::nullopt;
    }
    out.playerId = playerId->get<int64_t>();
    if (auto abTestId = answer.find("abTestId"); abTestId != answer.end()) {
        auto abTestGroup = answer.find("abTestGroup");
        auto id = WholeNumber(*abTestId);
        auto group = abTestGroup == answer.end() ? std::nullopt : WholeNumber(*abTestGroup);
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

std::string PercentEncode(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

}  // namespace

engine::Event<const Json&, const KesGmGameSettings&>& KesGm::Initialized() {
    static engine::Event<const Json&, const KesGmGameSettings&> event;
    return event;
}

engine::Event<KesGm::InitializationStatus>& KesGm::StatusChanged() {
    static engine::Event<InitializationStatus> event;
    return event;
}

engine::Event<engine::WebRequest&>& KesGm::RequestPrepared() {
    static engine::Event<engine::WebRequest&> event;
    return event;
}

KestroLog::KesLog& KesGm::Log() {
    static KestroLog::KesLog log("KesGm", KestroLog::DebugLevels::Debug);
    return log;
}

void KesGm::Construct(const KesGmGameSettings& gameSettings) {
    S().gameSettings = gameSettings;
    S().reporting = std::make_unique<KesGmReporting>();
    S().liveTune = std::make_unique<KesGmLiveTune>();
    S().playerProgress = std::make_unique<KesGmPlayerProgress>(gameSettings.PersistentProgressEnabled);
}

void KesGm::Initialize(std::shared_ptr<KesGmConfig> config) {
    if (IsInitialized()) {
        Log().Error("Already initialized!", "Initialize");
        return;
    }
    S().config = std::move(config);
    if (!S().config || S().config->GameId() == 0) {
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
    S().config = std::move(config);
    if (!S().toldNotConfigured) {
        S().toldNotConfigured = true;
        engine::Log::Warning("GM client is not configured (no usable GM settings); the game runs offline.");
    }
    RemoteSettings();
    S().remoteSettings->InitializeOffline();
}

engine::WebForm KesGm::CreateRequest() {
    engine::WebForm form;
    form.AddField("clientApiVersion", KesJson::FormatNumber(_clientApiVersion));
    form.AddField("secretKey", S().config ? S().config->SecretKey() : "");
    form.AddField("gameId", std::to_string(S().config ? S().config->GameId() : 0));
    return form;
}

engine::Routine KesGm::InitializeRoutine() {
    if (IsInitialized()) {
        Log().Error("Already initialized!", "InitializeRoutine");
        co_return;
    }
    // The advertising-id wait belongs to iOS only; this platform never waits for it.
    std::shared_ptr<KesGmConfig> config = S().config;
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
    bool sentAdvertiserId = advertiserId && !advertiserId->empty();
    if (sentAdvertiserId) form.AddField("advertiserId", *advertiserId);
    form.AddField("refSource", KesGmConfig::GetNonEmptyRefSource());
    form.AddField("adjustId", "NotIntegrated");

    auto request = engine::WebRequest::Post(KesGmTrackerUrl() + "/initialize", form);
    request->chunkedTransfer = false;
    request->useHttpContinue = false;
    Log().Debug("Sending INITIALIZATION request to server: " + KesGmTrackerUrl());
    if (S().failedOnce) {
        SetStatus(InitializationStatus::RetryingToSolveConnectionProblems);
        request->timeout = RetryRequestTimeoutInSeconds;
    } else {
        request->timeout = FirstRequestTimeoutInSeconds;
    }
    RequestPrepared().Raise(*request);
    request->Send();
    // The frame holds the request; the condition only looks at it.
    engine::WebRequest* sent = request.get();
    co_yield engine::WaitUntil{[sent] { return sent->IsDone(); }};
    Log().Debug("Received initialization response.");

    std::optional<Json> result;
    if (request->ResponseCode() != 200 || !KesGmHelper::GetServerResult(request->Text(), result)) {
        if (result) S().parameters = *result;
        Fail(*request);
        co_return;
    }
    std::string problem;
    std::optional<HandshakeAnswer> answer = ReadAnswer(*result, problem);
    if (!answer) {
        Log().Error("Initialization answer refused: " + problem + ".", "InitializeRoutine");
        Fail(*request);
        co_return;
    }

    S().parameters = std::move(*result);
    const Json& parameters = S().parameters;
    S().playerId = answer->playerId;
    if (answer->abTest) {
        config->AbTestId = answer->abTest->first;
        config->AbTestGroup = answer->abTest->second;
    }
    if (sentAdvertiserId) config->SetIsAdvertisingIdUpdated(true);
    std::string settingsText =
        parameters.contains(GameSettingsKey) ? KesJson::TextForm(parameters[GameSettingsKey]) : "";
    S().gameSettings.CopyFrom(KesGmGameSettings::FromJson(settingsText));
    if (answer->serverTime) SetServerTime(DateTimeExtensions::FromUnixTimestamp(*answer->serverTime));

    // A handler may reset the client's state; the copy keeps what it reads alive.
    Json snapshot = parameters;
    Initialized().Raise(snapshot, S().gameSettings);
    SetStatus(InitializationStatus::Initialized);
    Log().Debug("Initialization to GM server completed! PlayerId: " + std::to_string(S().playerId),
                "InitializeRoutine");
}

void KesGm::Fail(const engine::WebRequest& request) {
    Log().Error(KesGmHelper::HideSecret(
        fmt::format("Initialization FAILED!\nresponseCode: {}\nerror: {}\ntext: {}",
                    static_cast<int64_t>(request.ResponseCode()), request.Error(), request.Text())));
    S().failedOnce = true;
    CoroutineController::DoAfterGivenTime(static_cast<float>(RetryIntervalInSeconds),
                                          [] { Initialize(S().config); });
    SetStatus(InitializationStatus::Failed);
}

void KesGm::SetServerTime(DateTime serverTime) {
    S().serverTime = serverTime;
    S().serverClientTimeDiff = DateTimeExtensions::UtcNow() - serverTime;
    double seconds = std::chrono::duration<double>(S().serverClientTimeDiff).count();
    Log().Info("Server Time is set to " + DateTimeExtensions::ToGeneralString(ServerTimeNow()) +
               " Time Difference is " + KesJson::FormatNumber(seconds));
}

KestroUtils::DateTime KesGm::ServerTimeNow() {
    DateTime now = DateTimeExtensions::UtcNow();
    return IsInitialized() ? now - S().serverClientTimeDiff : now;
}

void KesGm::DoAfterInitialized(std::function<void(const Json&, const KesGmGameSettings&)> action) {
    if (IsInitialized()) {
        action(S().parameters, S().gameSettings);
        return;
    }
    Initialized().AddOnce([action = std::move(action)](const Json&, const KesGmGameSettings&) {
        action(S().parameters, S().gameSettings);
    });
}

void KesGm::DoAfterInitialized(std::function<void()> action) {
    DoAfterInitialized([action = std::move(action)](const Json&, const KesGmGameSettings&) { action(); });
}

std::string KesGm::StorePageUrl() {
    // Outside text (the server's appStoreId) goes into the URL only percent-encoded.
    std::string id = PercentEncode(S().gameSettings.AppStoreId());
    if (engine::Application::Platform() == "Android")
        return "https://play.google.com/store/apps/details?id=" + id;
    return "https://apps.apple.com/app/id" + id;
}

void KesGm::OpenStorePage() {
    std::string url = StorePageUrl();
    if (!KestroUtils::UrlOpener::Open(url))
        Log().Error("The store page cannot be opened: " + url, "OpenStorePage");
}

std::string KesGm::KesGmTrackerUrl() {
    const auto& settings = KesGmServerSettings::Current();
    return settings ? settings->url : std::string();
}

bool KesGm::IsConfigured() {
    return KesGmServerSettings::Current().has_value();
}

KesGmReporting* KesGm::Reporting() {
    return S().reporting.get();
}
KesGmLiveTune* KesGm::LiveTune() {
    return S().liveTune.get();
}
KesGmPlayerProgress* KesGm::PlayerProgress() {
    return S().playerProgress.get();
}

RemoteSettings::KesRemoteSettingsProvider& KesGm::RemoteSettings() {
    if (!S().remoteSettings) S().remoteSettings = std::make_unique<RemoteSettings::KesGmRemoteSettings>();
    return *S().remoteSettings;
}

KesGmGameSettings& KesGm::GameSettings() {
    return S().gameSettings;
}
KesGmConfig* KesGm::Config() {
    return S().config.get();
}
int64_t KesGm::PlayerId() {
    return S().playerId;
}
KesGm::InitializationStatus KesGm::Status() {
    return S().status;
}

void KesGm::SetStatus(InitializationStatus status) {
    if (S().status == status) return;
    S().status = status;
    StatusChanged().Raise(status);
}

const Json& KesGm::Parameters() {
    return S().parameters;
}

void KesGm::Reset() {
    // The provider unsubscribes from the events in its destructor, so it goes before they are cleared.
    S().remoteSettings.reset();
    S() = State{};
    RemoteSettings::KesGmRemoteSettings::ClearSettings();
    Initialized().Clear();
    StatusChanged().Clear();
    RequestPrepared().Clear();
}

const char* ToString(KesGm::InitializationStatus status) {
    switch (status) {
        case KesGm::InitializationStatus::Failed:
            return "Failed";
        case KesGm::InitializationStatus::NotStarted:
            return "NotStarted";
        case KesGm::InitializationStatus::Initializing:
            return "Initializing";
        case KesGm::InitializationStatus::RetryingToSolveConnectionProblems:
            return "RetryingToSolveConnectionProblems";
        case KesGm::InitializationStatus::WaitingToConnectInternet:
            return "WaitingToConnectInternet";
        case KesGm::InitializationStatus::Initialized:
            return "Initialized";
    }
    return "Unknown";
}

}  // namespace KestroGM
