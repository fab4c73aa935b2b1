/*
 * Distributes game events through static events and keeps a stored mark for the first completed
 * level. Start creates the connectors, which subscribe in their constructors, and then Initialize
 * raises the event that makes them listen to ReportSent. Reporting is static and needs no
 * instance, whereas the connectors belong to the component and go away in OnDestroy.
 */
#include "framework/analytics/kes_analytics_controller.h"

#include "engine/core/process_state.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/game_object.h"
#include "framework/gm/kes_gm.h"

namespace KestroAnalytics {

using engine::Preferences;

namespace {
// A handler a test left behind (capturing its locals) must not hear the next test's reports.
const bool g_resetRegistered = engine::ProcessState::Register(&KesAnalyticsController::Reset);
}  // namespace

// The event is built on first use, so handlers can be added during static initialization whatever
// order the source files are initialized in.
engine::Event<const std::string&, std::optional<float>, const std::optional<AnalyticsParameters>&>&
KesAnalyticsController::ReportSent() {
    static engine::Event<const std::string&, std::optional<float>, const std::optional<AnalyticsParameters>&>
        event;
    return event;
}

engine::Event<>& KesAnalyticsController::AnalyticsControllerInitialized() {
    static engine::Event<> event;
    return event;
}

KestroLog::KesLog& KesAnalyticsController::_log() {
    static KestroLog::KesLog log("KesAnalyticsController", KestroLog::DebugLevels::Debug);
    return log;
}

bool KesAnalyticsController::FirstLevelCompleted() {
    // A missing key reads as 0, so a new installation counts as not completed.
    return Preferences::GetInt(_firstLevelCompletedKey, 0) == 1;
}

void KesAnalyticsController::SetFirstLevelCompleted(bool value) {
    Preferences::SetInt(_firstLevelCompletedKey, value ? 1 : 0);
    Preferences::Save();
}

void KesAnalyticsController::Report(const std::string& eventName, std::optional<float> valueToSum,
                                    std::optional<AnalyticsParameters> parameters) {
    // Handlers of EventReported run before the connectors receive the event.
    EventReported.Raise(eventName);
    ReportSent().Raise(eventName, valueToSum, parameters);
}

void KesAnalyticsController::ReportFirstLevelCompleted() {
    if (FirstLevelCompleted()) return;
    // The mark is stored before the event is raised, so a handler that calls this method again
    // stops at the check above instead of reporting twice.
    SetFirstLevelCompleted(true);
    Report("FirstLevelCompleted");
}

void KesAnalyticsController::ResetFirstLevelCompleted() {
    Preferences::DeleteKey(_firstLevelCompletedKey);
    Preferences::Save();
}

void KesAnalyticsController::Start() {
    _log().Debug("Before don't destroy on load", "KesAnalyticsController");
    gameObject().DontDestroyOnLoad();
    _log().Debug("After don't destroy on load", "KesAnalyticsController");
    // Must come before Initialize: a connector created after the initialization event was raised
    // would have missed it.
    AddConnectors();
    _log().Debug("After add connectors", "KesAnalyticsController");
    Initialize();
    _log().Debug("After initialize", "KesAnalyticsController");
}

void KesAnalyticsController::OnDestroy() {
    _kestroAnalyticsConnectors.clear();
}

void KesAnalyticsController::AddConnectors() {
    // The map holds one connector per tool, so assigning to a key that is already present destroys
    // the earlier connector.
    _kestroAnalyticsConnectors[SupportedAnalyticsTools::EngineAnalytics] =
        std::make_unique<KesEngineAnalyticsConnector>();
    _log().Debug("Adding game analytics connector", "KesAnalyticsController");
    _kestroAnalyticsConnectors[SupportedAnalyticsTools::GameAnalytics] =
        std::make_unique<KesGameAnalyticsConnector>();
}

void KesAnalyticsController::Initialize() {
    _log().Debug("Initializing the controller.");
    // An installation that has the older key counts as having completed the first level, so the
    // event is not reported for it. Only the presence of the key matters, not its value.
    if (Preferences::HasKey(LegacyFirstLevelCompletedKey)) {
        _log().Debug("Replacing facebook level completed key.");
        SetFirstLevelCompleted(true);
    }
    // The connectors start first: the SDK that waits for the handshake must be initialized before the
    // handshake hands it "FirstOpen".
    AnalyticsControllerInitialized().Raise();
    KestroGM::KesGm::DoAfterInitialized([] {
        // The config is tested before it is used; without one, no "FirstOpen" is sent.
        if (KestroGM::KesGm::Config() && KestroGM::KesGm::Config()->IsFirstSession()) Report("FirstOpen");
    });
}

void KesAnalyticsController::Reset() {
    // Live connectors hang on these same static events, so their subscriptions are dropped as
    // well.
    ReportSent().Clear();
    AnalyticsControllerInitialized().Clear();
    EventReported.Clear();
}

}  // namespace KestroAnalytics
