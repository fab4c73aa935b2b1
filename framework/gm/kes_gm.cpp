/*
 * Holds the GM client's shared state and the accessors through which the rest of the client reads
 * and changes it. The handshake writes the player id, parameters, game settings and server time
 * here; a player id other than 0 is what counts as initialized. Callers either read the values
 * directly or queue work with DoAfterInitialized, which waits for the Initialized event. Requests
 * start from CreateRequest, and the store page address is built from the current game settings.
 */
#include "framework/gm/kes_gm.h"

#include <fmt/format.h>

#include "engine/core/process_state.h"
#include "engine/platform/application.h"
#include "framework/gm/kes_gm_server_settings.h"
#include "framework/gm/url_opener.h"

namespace KestroGM {

using KestroUtils::DateTime;
using KestroUtils::DateTimeExtensions;

namespace {

struct State {
    int64_t playerId = 0;
    KesGm::InitializationStatus status = KesGm::InitializationStatus::NotStarted;
    Json parameters = Json::object();
    KesGmGameSettings gameSettings;
    // Client clock minus server clock, so it is positive when the device runs ahead.
    KestroUtils::TimeSpan serverClientTimeDiff{0};
    DateTime serverTime = DateTimeExtensions::MinValue();
    std::shared_ptr<KesGmConfig> config;
};

State& S() {
    static State state;
    return state;
}
const bool kRegistered = engine::ProcessState::Register(&KesGm::Reset);

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes: "a b" gives "a%20b"
// and "é" gives "%C3%A9". The unsigned char matters: std::isalnum is undefined for negative
// values.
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

// Can be called before a configuration is set; gameId is then 0, the value Initialize refuses.
engine::WebForm KesGm::CreateRequest() {
    engine::WebForm form;
    form.AddField("clientApiVersion", KesJson::FormatNumber(_clientApiVersion));
    form.AddField("secretKey", S().config ? S().config->SecretKey() : "");
    form.AddField("gameId", std::to_string(S().config ? S().config->GameId() : 0));
    return form;
}

// With the device at 12:00:05 and the server at 12:00:00 the difference is 5 s, and ServerTimeNow
// subtracts it from later readings of the device clock. The player id must be set first, or the
// time logged below is the uncorrected one.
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
    // The event's own arguments are ignored; the action gets the shared state as it stands when
    // the event is raised, just as in the immediate case above.
    Initialized().AddOnce([action = std::move(action)](const Json&, const KesGmGameSettings&) {
        action(S().parameters, S().gameSettings);
    });
}

void KesGm::DoAfterInitialized(std::function<void()> action) {
    // The two-parameter lambda fits only the other overload, so this call does not recurse.
    DoAfterInitialized([action = std::move(action)](const Json&, const KesGmGameSettings&) { action(); });
}

std::string KesGm::StorePageUrl() {
    // Outside text (the server's appStoreId) goes into the URL only percent-encoded.
    std::string id = PercentEncode(S().gameSettings.AppStoreId());
    // Any platform other than Android gets the App Store address.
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

KesGmGameSettings& KesGm::GameSettings() {
    return S().gameSettings;
}
// The plain pointer is good only while the configuration stays set; code that keeps it across a
// suspension takes SharedConfig instead.
KesGmConfig* KesGm::Config() {
    return S().config.get();
}
std::shared_ptr<KesGmConfig> KesGm::SharedConfig() {
    return S().config;
}

void KesGm::SetConfig(std::shared_ptr<KesGmConfig> config) {
    S().config = std::move(config);
}

int64_t KesGm::PlayerId() {
    return S().playerId;
}
KesGm::InitializationStatus KesGm::Status() {
    return S().status;
}

void KesGm::SetStatus(InitializationStatus status) {
    // Setting the same status again raises nothing, so handlers see changes only.
    if (S().status == status) return;
    S().status = status;
    StatusChanged().Raise(status);
}

const Json& KesGm::Parameters() {
    return S().parameters;
}

void KesGm::SetParameters(Json parameters) {
    S().parameters = std::move(parameters);
}

void KesGm::SetPlayerId(int64_t playerId) {
    S().playerId = playerId;
}

// The State object itself stays in place and is assigned defaults, so references from Parameters()
// or GameSettings() remain valid but show empty values. Event handlers are not touched here; Reset
// clears them separately.
void KesGm::ForgetState() {
    S() = State{};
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
    // Reached only by a number without an enumerator, such as 4. The switch has no default, so
    // compilers can warn when a new status is left out.
    return "Unknown";
}

}  // namespace KestroGM
