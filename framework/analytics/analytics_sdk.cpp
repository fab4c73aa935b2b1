/*
 * Holds the three analytics services in use and provides default ones that record their calls in a
 * journal file. Callers reach a service through AnalyticsSdks, which keeps one instance of each
 * and lets Use replace it. The default classes build a JSON line naming the service and the call,
 * add the arguments, and pass it to AnalyticsJournal::Write, which appends it to the file.
 */
#include "framework/analytics/analytics_sdk.h"

#include <fstream>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/prefs/preferences.h"

namespace KestroAnalytics {

namespace {

using nlohmann::ordered_json;

// The ordered type keeps insertion order, so a line starts with "sdk" and "call" and the arguments
// follow.
ordered_json Line(const char* sdk, const char* call) {
    ordered_json line;
    line["sdk"] = sdk;
    line["call"] = call;
    return line;
}

class JournalGameAnalytics : public IGameAnalyticsSdk {
public:
    void ConfigureUserId(const std::string& userId) override {
        ordered_json line = Line("GameAnalytics", "configureUserId");
        line["userId"] = userId;
        AnalyticsJournal::Write(line);
    }
    void Initialize() override { AnalyticsJournal::Write(Line("GameAnalytics", "initialize")); }
    void NewDesignEvent(const std::string& eventId) override {
        ordered_json line = Line("GameAnalytics", "newDesignEvent");
        line["eventId"] = eventId;
        AnalyticsJournal::Write(line);
    }
};

class JournalEngineAnalytics : public IEngineAnalyticsService {
public:
    std::string DisplayName() const override { return "Engine Analytics"; }
    void CustomEvent(const std::string& eventName, const AnalyticsParameters& parameters) override {
        ordered_json line = Line("EngineAnalytics", "customEvent");
        line["eventName"] = eventName;
        // A null value is stored as null, so the "parameters" key is present even for an event
        // without any.
        line["parameters"] = parameters;
        AnalyticsJournal::Write(line);
    }
};

class JournalFacebook : public IFacebookSdk {
public:
    bool IsInitialized() const override { return initialized_; }
    void Init(InitComplete onInitComplete, HideUnity) override {
        AnalyticsJournal::Write(Line("Facebook", "init"));
        // Nothing to wait for here: the journal is ready at once.
        initialized_ = true;
        // The callback runs before Init returns. The flag is set first, so the callback already
        // sees IsInitialized() as true.
        if (onInitComplete) onInitComplete();
    }
    void ActivateApp() override { AnalyticsJournal::Write(Line("Facebook", "activateApp")); }
    void SetAdvertiserTrackingEnabled(bool enabled) override {
        ordered_json line = Line("Facebook", "setAdvertiserTrackingEnabled");
        line["enabled"] = enabled;
        AnalyticsJournal::Write(line);
    }

private:
    bool initialized_ = false;
};

struct Sdks {
    std::unique_ptr<IGameAnalyticsSdk> gameAnalytics = std::make_unique<JournalGameAnalytics>();
    std::unique_ptr<IEngineAnalyticsService> engineAnalytics = std::make_unique<JournalEngineAnalytics>();
    std::unique_ptr<IFacebookSdk> facebook = std::make_unique<JournalFacebook>();
};

// Built on the first call, so it does not depend on the order in which source files initialize
// their statics.
Sdks& S() {
    static Sdks sdks;
    return sdks;
}
const bool kRegistered = engine::ProcessState::Register(&AnalyticsSdks::Reset);

}  // namespace

IGameAnalyticsSdk& AnalyticsSdks::GameAnalytics() {
    return *S().gameAnalytics;
}
IEngineAnalyticsService& AnalyticsSdks::EngineAnalytics() {
    return *S().engineAnalytics;
}
IFacebookSdk& AnalyticsSdks::Facebook() {
    return *S().facebook;
}
// The earlier service is destroyed here, so references obtained from GameAnalytics() before the
// call must not be used afterwards. `sdk` must not be null, as the getter dereferences it
// unchecked; the same holds for the other two overloads.
void AnalyticsSdks::Use(std::unique_ptr<IGameAnalyticsSdk> sdk) {
    S().gameAnalytics = std::move(sdk);
}
void AnalyticsSdks::Use(std::unique_ptr<IEngineAnalyticsService> service) {
    S().engineAnalytics = std::move(service);
}
void AnalyticsSdks::Use(std::unique_ptr<IFacebookSdk> sdk) {
    S().facebook = std::move(sdk);
}
void AnalyticsSdks::Reset() {
    // Replaces all three services with new journal ones, which also returns the Facebook one to
    // uninitialized.
    S() = Sdks{};
}

std::string AnalyticsJournal::Path() {
    return (engine::Preferences::DataDirectory() / FileName).string();
}

// Opens the file in append mode for each call and closes it on return, so earlier lines are kept.
void AnalyticsJournal::Write(const nlohmann::ordered_json& line) {
    std::ofstream out(Path(), std::ios::app);
    // dump() without an indent stays on one line and escapes line breaks inside strings, so one
    // call gives exactly one line.
    out << line.dump() << '\n';
    // A failed open leaves the stream failed as well, so this one check covers it. The caller gets
    // no error, only the log does.
    if (!out) engine::Log::Warning("The analytics journal cannot be written: " + Path());
}

}  // namespace KestroAnalytics
