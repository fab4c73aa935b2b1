/*
 * Forwards the controller's events to the analytics SDKs. Constructing a connector subscribes it
 * to AnalyticsControllerInitialized; when that is raised, InitializeConnector subscribes it to
 * ReportSent, and events raised there then reach the virtual Report. The controller therefore
 * creates its connectors before it raises the first event. The game connector passes both the SDK
 * start and its sends through KesGm::DoAfterInitialized, while the engine connector sends
 * directly.
 */
#include "framework/analytics/kes_analytics_connectors.h"

#include <fmt/format.h>

#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_json.h"

namespace KestroAnalytics {

namespace {

// Strings are returned raw because dump() would put quotes around them. Arrays and objects fall
// through to dump() and become JSON text, and null becomes an empty string, so a null "level" ends
// up as "level_" in the event id.
std::string TextForm(const AnalyticsParameters& value) {
    if (value.is_null()) return "";
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
    if (value.is_number_float()) return KestroGM::KesJson::FormatNumber(value.get<double>());
    return value.dump();
}

}  // namespace

KestroLog::KesLog& KesAnalyticsConnectorBase::kesLog() {
    static KestroLog::KesLog log("KesAnalyticsConnectorBase", KestroLog::DebugLevels::Debug);
    return log;
}

KesAnalyticsConnectorBase::KesAnalyticsConnectorBase() {
    auto& initialized = KesAnalyticsController::AnalyticsControllerInitialized();
    // The virtual call sits in a handler because calling it from this constructor would not reach
    // a derived override. The handler captures `this`, so the connection is kept as a member, next
    // to the object it depends on.
    _initializedConnection =
        engine::ScopedConnection(initialized, initialized.Add([this] { InitializeConnector(); }));
}

void KesAnalyticsConnectorBase::InitializeConnector() {
    kesLog().Debug(fmt::format("Connector for {} initializing.", ConnectorName()));
    // Keeps the connector at one subscription even if the controller raises its initialization
    // event again.
    if (!_listening) {
        _listening = true;
        auto& reports = KesAnalyticsController::ReportSent();
        _reportConnection = engine::ScopedConnection(
            reports, reports.Add([this](const std::string& eventName, std::optional<float> valueToSum,
                                        const std::optional<AnalyticsParameters>& parameters) {
                Report(eventName, valueToSum, parameters);
            }));
    }
    kesLog().Debug(fmt::format("{} Connector listening...", ConnectorName()));
}

void KesAnalyticsConnectorBase::Report(const std::string&, std::optional<float>,
                                       const std::optional<AnalyticsParameters>&) {
    kesLog().Debug("Trying to send custom event report with " + ConnectorName());
}

void KesGameAnalyticsConnector::InitializeConnector() {
    KesAnalyticsConnectorBase::InitializeConnector();
    kesLog().Debug("Waiting for Game Master to initialize.");
    // Only the SDK is touched later, so a connector gone meanwhile leaves nothing dangling.
    KestroGM::KesGm::DoAfterInitialized([] {
        kesLog().Debug("Game Master initialized. Initializing the SDK.");
        // The player id is read inside the callback, once the GM has initialized, and is given to
        // the SDK before Initialize starts it.
        AnalyticsSdks::GameAnalytics().ConfigureUserId(std::to_string(KestroGM::KesGm::PlayerId()));
        kesLog().Debug("Starting  to initialize the SDK");
        kesLog().Debug("Initializing the GameAnalytics SDK");
        AnalyticsSdks::GameAnalytics().Initialize();
    });
}

void KesGameAnalyticsConnector::Report(const std::string& eventName, std::optional<float> valueToSum,
                                       const std::optional<AnalyticsParameters>& parameters) {
    KesAnalyticsConnectorBase::Report(eventName, valueToSum, parameters);
    // The name and the parameters are captured by value because the callback may run after the
    // caller's references have ended. valueToSum is not captured, as the design event carries
    // nothing but the id string.
    KestroGM::KesGm::DoAfterInitialized([eventName, parameters] {
        std::string eventId = MapDictionaryToHierarchyString(eventName, parameters);
        kesLog().Debug("Game Analytics sending New Design Event");
        AnalyticsSdks::GameAnalytics().NewDesignEvent(eventId);
    });
}

// Parameters can only travel inside the id here. "LevelEnd" with {"level": 3, "won": true} becomes
// "LevelEnd:level_3:won_True"; missing, null, empty or non-object parameters leave the plain event
// name.
std::string KesGameAnalyticsConnector::MapDictionaryToHierarchyString(
    const std::string& eventName, const std::optional<AnalyticsParameters>& parameters) {
    std::string id = eventName;
    if (!parameters || parameters->is_null()) return id;
    // The loop below calls it.key(), which is valid only for the entries of an object, so arrays
    // and plain values have to leave here.
    if (!parameters->is_object()) {
        kesLog().Error(fmt::format(
            "The parameters of the {} event are not a map: the event goes without them.", eventName));
        return id;
    }
    if (parameters->empty()) {
        kesLog().Debug(
            fmt::format("You have tried to send an event with empty parameters dictionary in {} event. You "
                        "either forgot to "
                        "add keys in that dictionary, or unnecessarily added that parameter variable.",
                        eventName));
        return id;
    }
    int taken = 0;
    // Entries come in the object's own iteration order, and whatever follows the fourth is left
    // out of the id.
    for (auto it = parameters->begin(); it != parameters->end() && taken < 4; ++it, ++taken)
        id += ":" + it.key() + "_" + TextForm(it.value());
    return id;
}

void KesEngineAnalyticsConnector::Report(const std::string& eventName, std::optional<float> valueToSum,
                                         const std::optional<AnalyticsParameters>& parameters) {
    KesAnalyticsConnectorBase::Report(eventName, valueToSum, parameters);
    kesLog().Debug("Sending custom event " + eventName + " to " + ConnectorName());
    // Without parameters the SDK receives a default-constructed value, which is a JSON null and
    // not an empty object. valueToSum is not forwarded.
    AnalyticsSdks::EngineAnalytics().CustomEvent(eventName, parameters.value_or(AnalyticsParameters()));
}

}  // namespace KestroAnalytics
