#pragma once
// The connectors that forward the analytics controller's events to one service each.
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "framework/analytics/analytics_sdk.h"
#include "framework/utils/kes_log.h"

namespace KestroAnalytics {

enum class SupportedAnalyticsTools : int {
    GameAnalytics = 0,
    EngineAnalytics = 1,
};

class KesAnalyticsConnectorBase {
public:
    /// Initializes itself when the controller raises AnalyticsControllerInitialized.
    KesAnalyticsConnectorBase();
    virtual ~KesAnalyticsConnectorBase() = default;
    KesAnalyticsConnectorBase(const KesAnalyticsConnectorBase&) = delete;
    KesAnalyticsConnectorBase& operator=(const KesAnalyticsConnectorBase&) = delete;

    virtual std::string ConnectorName() const = 0;
    /// Starts listening to the controller's reports.
    virtual void InitializeConnector();
    virtual void Report(const std::string& eventName, std::optional<float> valueToSum,
                        const std::optional<AnalyticsParameters>& parameters);

    static KestroLog::KesLog& kesLog();

private:
    engine::ScopedConnection _initializedConnection;
    engine::ScopedConnection _reportConnection;
    bool _listening = false;
};

class KesGameAnalyticsConnector : public KesAnalyticsConnectorBase {
public:
    std::string ConnectorName() const override { return "Game Analytics"; }
    /// Then waits for the GM handshake to give the SDK the player id and start it.
    void InitializeConnector() override;
    /// Sent as a design event once the handshake succeeded, in the order reported.
    void Report(const std::string& eventName, std::optional<float> valueToSum,
                const std::optional<AnalyticsParameters>& parameters) override;

    /// The event name and the first four parameters as "name:key_value:key_value...".
    static std::string MapDictionaryToHierarchyString(const std::string& eventName,
                                                      const std::optional<AnalyticsParameters>& parameters);
};

class KesEngineAnalyticsConnector : public KesAnalyticsConnectorBase {
public:
    std::string ConnectorName() const override { return AnalyticsSdks::EngineAnalytics().DisplayName(); }
    /// Sent at once with the parameters as they are.
    void Report(const std::string& eventName, std::optional<float> valueToSum,
                const std::optional<AnalyticsParameters>& parameters) override;
};

}  // namespace KestroAnalytics
