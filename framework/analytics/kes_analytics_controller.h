#pragma once
// The hub of the game's custom analytics events: Report raises ReportSent, and every connector forwards
// the event to its service. It also sends two lifecycle events of its own: "FirstOpen" after the first
// launch's handshake and "FirstLevelCompleted" once per installation.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "framework/analytics/kes_analytics_connectors.h"
#include "framework/utils/kes_log.h"

namespace KestroAnalytics {

class KesAnalyticsController : public engine::Component {
public:
    BUMPA_COMPONENT(KesAnalyticsController)

    static constexpr const char* _firstLevelCompletedKey = "gmFirstLevelCompleted";
    static constexpr const char* LegacyFirstLevelCompletedKey = "facebookFirstLevelCompleted";

    static engine::Event<const std::string&, std::optional<float>, const std::optional<AnalyticsParameters>&>&
    ReportSent();
    static engine::Event<>& AnalyticsControllerInitialized();
    /// Carries the name of every report (diagnostics; connectors listen to ReportSent).
    static inline engine::Event<std::string> EventReported;

    static void Report(const std::string& eventName, std::optional<float> valueToSum = std::nullopt,
                       std::optional<AnalyticsParameters> parameters = std::nullopt);
    /// Reports "FirstLevelCompleted" unless this installation already did.
    static void ReportFirstLevelCompleted();
    /// Forgets the stored mark (a cleared installation, or a test).
    static void ResetFirstLevelCompleted();
    static void Initialize();

    /// Survives scene loads, creates the connectors and initializes.
    void Start() override;
    void OnDestroy() override;

    const std::map<SupportedAnalyticsTools, std::unique_ptr<KesAnalyticsConnectorBase>>& Connectors() const {
        return _kestroAnalyticsConnectors;
    }

    /// Drops every handler of the two events (a new runtime in tests).
    static void Reset();

private:
    static KestroLog::KesLog& _log();
    static bool FirstLevelCompleted();
    static void SetFirstLevelCompleted(bool value);
    void AddConnectors();

    std::map<SupportedAnalyticsTools, std::unique_ptr<KesAnalyticsConnectorBase>> _kestroAnalyticsConnectors;
};

}  // namespace KestroAnalytics
