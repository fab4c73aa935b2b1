/*
 * Boots the GM client and holds the process-wide gate that the game waits on. OnAwake constructs
 * the client and subscribes to quality changes; Start then begins initialization, and once the
 * remote settings are ready the gate opens and the waiting actions run, AfterReady among them. The
 * gate flag and the events are static, so they outlive any one controller and are emptied by
 * Reset. Pause and focus changes become events only after the first frame has finished, while
 * pausing and quitting also store the last active time.
 */
#include "framework/gm/kes_gm_controller_base.h"

#include <cmath>
#include <memory>

#include "engine/core/process_state.h"
#include "engine/platform/application.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/game_object.h"
#include "framework/gm/display_settings.h"
#include "framework/gm/internet_connection_controller.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_idfa_controller.h"
#include "framework/gm/kes_gm_live_tune.h"
#include "framework/gm/kes_gm_server_settings.h"
#include "framework/gm/remote_settings/kes_remote_settings_provider.h"
#include "framework/routines/coroutine_controller.h"

namespace KestroGM {

using KestroCoroutine::CoroutineController;

namespace {
bool& InitializedFlag() {
    static bool value = false;
    return value;
}
// The constant exists for its initializer's side effect: Reset is registered during static
// initialization, before any controller runs.
const bool kRegistered = engine::ProcessState::Register(&KesGmControllerBase::Reset);
}  // namespace

// Each event is a function-local static, built on first use, so handlers can be added without
// depending on the initialization order of other files.
engine::Event<>& KesGmControllerBase::Initialized() {
    static engine::Event<> event;
    return event;
}
engine::Event<bool>& KesGmControllerBase::PauseStateChanged() {
    static engine::Event<bool> event;
    return event;
}
engine::Event<bool>& KesGmControllerBase::FocusStateChanged() {
    static engine::Event<bool> event;
    return event;
}
engine::Event<>& KesGmControllerBase::ApplicationQuit() {
    static engine::Event<> event;
    return event;
}
engine::Event<>& KesGmControllerBase::UpdateRequired() {
    static engine::Event<> event;
    return event;
}
engine::Event<int, int>& KesGmControllerBase::ResolutionChanged() {
    static engine::Event<int, int> event;
    return event;
}

bool KesGmControllerBase::IsInitialized() {
    return InitializedFlag();
}

// Raises Initialized on closing as well as opening, but not when the value is unchanged. The flag
// is written first, so handlers that ask IsInitialized see the new state.
void KesGmControllerBase::SetIsInitialized(bool value) {
    if (InitializedFlag() == value) return;
    InitializedFlag() = value;
    Initialized().Raise();
}

void KesGmControllerBase::DoAfterInitialized(std::function<void()> action) {
    if (IsInitialized()) {
        action();
        return;
    }
    // The handler needs its own token to unsubscribe, but the token is known only after Add
    // returns. Both sides therefore share one heap-allocated token, which is filled in by the
    // assignment.
    auto token = std::make_shared<engine::EventToken>();
    *token = Initialized().Add([token, action = std::move(action)] {
        // The event also fires when the gate closes; in that case the action keeps waiting.
        if (!IsInitialized()) return;
        Initialized().Remove(*token);
        action();
    });
}

bool KesGmControllerBase::IsCustomBuildNumberUsageForced() {
    // Only a stored 1 reads as true; a missing key or any other number reads as false.
    return engine::Preferences::GetInt(IsCustomBuildNumberUsageForcedKey, 0) == 1;
}

void KesGmControllerBase::SetIsCustomBuildNumberUsageForced(bool value) {
    engine::Preferences::SetInt(IsCustomBuildNumberUsageForcedKey, value ? 1 : 0);
    engine::Preferences::Save();
}

float KesGmControllerBase::CustomBuildNumber() {
    return engine::Preferences::GetFloat(CustomBuildNumberKey, 0.0f);
}

void KesGmControllerBase::SetCustomBuildNumber(float value) {
    engine::Preferences::SetFloat(CustomBuildNumberKey, value);
    engine::Preferences::Save();
}

void KesGmControllerBase::Configure(engine::Archive& a) {
    a.Field("_gameSettings", _gameSettings);
}

// Writes the flag directly instead of calling SetIsInitialized, so no handler hears of the
// closing. Actions still waiting in DoAfterInitialized are dropped without being run.
void KesGmControllerBase::Reset() {
    InitializedFlag() = false;
    Initialized().Clear();
    PauseStateChanged().Clear();
    FocusStateChanged().Clear();
    ApplicationQuit().Clear();
    UpdateRequired().Clear();
    ResolutionChanged().Clear();
}

void KesGmControllerBase::OnAwake() {
    gameObject().DontDestroyOnLoad();
    _firstFrame = true;
    Log = KestroLog::KesLog(LogName(), KestroLog::DebugLevels::Debug);
    // Until this callback runs, pause and focus changes are logged but not raised as events, and a
    // pause does not store the last active time.
    CoroutineController::DoAfterFixedUpdate([this] {
        _firstFrame = false;
        Log.Debug("First frame finished!");
    });
    KestroUtils::InternetConnectionController::Initialize();
    // Certificates are always verified by the web requests; nothing to install here.
    std::string storeId = engine::Application::Platform() == "iOS" ? _gameSettings.AppStoreId : "";
    // The client is constructed before the subscription below, which dereferences LiveTune()
    // without a check. The App Store id is passed on only for iOS.
    KesGm::Construct(KesGmGameSettings(storeId, _gameSettings.LegacyMarketingEnabled,
                                       _gameSettings.SubscriptionEnabled,
                                       _gameSettings.PersistentProgressEnabled));
    // The handler captures this, so the token is kept for OnDestroy to remove it. The call is
    // virtual and reaches a subclass's override.
    _qualityToken = KesGm::LiveTune()->QualitySettingsApplied.Add(
        [this](int quality) { OnQualitySettingsApplied(quality); });
}

void KesGmControllerBase::Start() {
    Initialize();
    // Works whether or not Initialize has already opened the gate: AfterReady runs at once if it
    // has, otherwise when it opens.
    DoAfterInitialized([this] { AfterReady(); });
}

void KesGmControllerBase::Initialize() {
    Log.Debug("Initializing");
    // Hooked up ahead of both start paths, so the offline and the configured start open the gate
    // through the same handler.
    KesGm::RemoteSettings().DoAfterInitialized([] { SetIsInitialized(true); });
    const auto& settings = KesGmServerSettings::Current();
    if (!settings) {
        // The offline start still receives a config object, with game id 0, and the return keeps
        // the configured start from running as well.
        KesGm::StartOffline(std::make_shared<KesGmConfig>(0, ""));
        return;
    }
    KesGm::Initialize(std::make_shared<KesGmConfig>(settings->gameId, settings->secretKey));
}

void KesGmControllerBase::AfterReady() {
    // This is a remote variable, so it is read only now that the gate is open and the remote
    // settings are usable.
    if (IdfaAuthenticationOnInitialize.Value)
        KesGmIDFAController::TryToInitiateAuthorization(true, true, nullptr);
    // An unknown answer, given while the client is not initialized, counts as no update needed.
    if (IsUpdateRequired().value_or(false)) {
        Log.Error("Min Client Version requirement does NOT satisfied!");
        UpdateRequired().Raise();
    }
}

std::optional<bool> KesGmControllerBase::IsUpdateRequired() {
    auto* self = Instance();
    // As a static method this can run with no controller in the scene, and then it logs through
    // the client instead.
    KestroLog::KesLog& log = self ? self->Log : KesGm::Log();
    if (!KesGm::IsInitialized()) {
        log.Error("Kestro GM is not initialized yet!");
        return std::nullopt;
    }
    float client = KesGm::Config()->ClientVersion();
    float minimum = KesGm::GameSettings().minClientVersion;
    log.Debug("ClientVersion: " + KesJson::FormatNumber(client));
    log.Debug("MinClientVersion: " + KesJson::FormatNumber(minimum));
    // Strictly greater, so equal versions pass: minimum 1.5 rejects client 1.4 but accepts 1.5. A
    // client version that cannot be read is 0, so any positive minimum then asks for an update.
    return minimum > client;
}

void KesGmControllerBase::OnApplicationPause(bool pauseStatus) {
    Log.Debug(std::string("OnApplicationPause: ") + (pauseStatus ? "True" : "False"));
    // Only entering a pause stores the time, not resuming from it, and it is stored before
    // handlers are told. Config may still be null here.
    if (pauseStatus && !_firstFrame && KesGm::Config())
        KesGm::Config()->SetLastActiveAt(KestroUtils::DateTimeExtensions::UtcNow());
    if (_firstFrame) {
        Log.Debug("On first frame. Will not fire Pause event.");
        return;
    }
    PauseStateChanged().Raise(pauseStatus);
}

void KesGmControllerBase::OnApplicationFocus(bool hasFocus) {
    Log.Debug(std::string("OnApplicationFocus: ") + (hasFocus ? "True" : "False"));
    if (_firstFrame) {
        Log.Debug("On first frame. Will not fire Focus event.");
        return;
    }
    FocusStateChanged().Raise(hasFocus);
}

void KesGmControllerBase::OnApplicationQuit() {
    // There is no first-frame check here, so quitting during the first frame still stores the time
    // and raises the event.
    if (KesGm::Config()) KesGm::Config()->SetLastActiveAt(KestroUtils::DateTimeExtensions::UtcNow());
    ApplicationQuit().Raise();
}

void KesGmControllerBase::OnDestroy() {
    if (KesGm::LiveTune()) KesGm::LiveTune()->QualitySettingsApplied.Remove(_qualityToken);
}

// Maps the setting linearly to a scale: 10 gives 18/18, full size, and 1 gives 9/18, so an initial
// 1080 x 1920 becomes 540 x 960. The scale applies to the initial size rather than the current
// one, so repeated calls do not compound.
void KesGmControllerBase::OnQualitySettingsApplied(int qualitySetting) {
    float multiplier = (static_cast<float>(qualitySetting) + 8.0f) / 18.0f;
    Log.Debug("QualitySetting: " + std::to_string(qualitySetting) +
                  "Multiplier: " + KesJson::FormatNumber(multiplier),
              "ApplyQualitySettings");
    const KesGmLiveTune& liveTune = *KesGm::LiveTune();
    // nearbyint rounds halves to even in the default rounding mode.
    int width = static_cast<int>(std::nearbyint(multiplier * static_cast<float>(liveTune.InitialWidth())));
    int height = static_cast<int>(std::nearbyint(multiplier * static_cast<float>(liveTune.InitialHeight())));
    KestroUtils::DisplaySettings::SetResolution(width, height);
    Log.Debug("Resolution is set. W: " + std::to_string(width) + ", H: " + std::to_string(height));
    if (width != liveTune.InitialWidth() || height != liveTune.InitialHeight()) {
        Log.Debug("Resolution is changed!");
        ResolutionChanged().Raise(width, height);
    }
}

}  // namespace KestroGM
