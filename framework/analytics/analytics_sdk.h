#pragma once
// The outside analytics and social services, as the connectors see them. No such service exists on this
// desktop build: each default implementation writes what the service would have been given as one JSON
// line per call to "analytics.jsonl" in the data folder, so a person and the tests can see every event.
// A platform layer (or a test) may install its own implementation.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace KestroAnalytics {

/// Event parameters in the order they were added (the design-event id depends on it).
using AnalyticsParameters = nlohmann::ordered_json;

class IGameAnalyticsSdk {
public:
    virtual ~IGameAnalyticsSdk() = default;
    virtual void ConfigureUserId(const std::string& userId) = 0;
    virtual void Initialize() = 0;
    virtual void NewDesignEvent(const std::string& eventId) = 0;
};

class IEngineAnalyticsService {
public:
    virtual ~IEngineAnalyticsService() = default;
    virtual std::string DisplayName() const = 0;
    /// `parameters` is a JSON object, or null when the event has none.
    virtual void CustomEvent(const std::string& eventName, const AnalyticsParameters& parameters) = 0;
};

class IFacebookSdk {
public:
    using InitComplete = std::function<void()>;
    using HideUnity = std::function<void(bool isGameShown)>;
    virtual ~IFacebookSdk() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Init(InitComplete onInitComplete, HideUnity onHideUnity) = 0;
    virtual void ActivateApp() = 0;
    virtual void SetAdvertiserTrackingEnabled(bool enabled) = 0;
};

/// The services in use; the desktop journal ones until others are installed.
class AnalyticsSdks {
public:
    static IGameAnalyticsSdk& GameAnalytics();
    static IEngineAnalyticsService& EngineAnalytics();
    static IFacebookSdk& Facebook();
    static void Use(std::unique_ptr<IGameAnalyticsSdk> sdk);
    static void Use(std::unique_ptr<IEngineAnalyticsService> service);
    static void Use(std::unique_ptr<IFacebookSdk> sdk);
    /// Back to the desktop journal implementations, with nothing initialized.
    static void Reset();
};

/// The file the desktop implementations write to, and the one writer of its lines.
class AnalyticsJournal {
public:
    static constexpr const char* FileName = "analytics.jsonl";
    /// DATA_DIR/analytics.jsonl, beside the preference store.
    static std::string Path();
    /// Appends `line` (a JSON object; "sdk" and "call" name the service and the call) as one line.
    static void Write(const nlohmann::ordered_json& line);
};

}  // namespace KestroAnalytics
