#pragma once
// Forwards the game's custom events to the analytics services. This build has no connectors yet: a
// report is raised on EventReported, where connectors and tests listen.
#include <string>

#include "engine/core/event.h"
#include "engine/scene/component.h"

namespace KestroAnalytics {

class KesAnalyticsController : public engine::Component {
public:
    BUMPA_COMPONENT(KesAnalyticsController)

    /// Carries the event name of every report.
    static inline engine::Event<std::string> EventReported;

    static void Report(const std::string& eventName) { EventReported.Raise(eventName); }
    /// Reports "FirstLevelCompleted" the first time it is called in the process.
    static void ReportFirstLevelCompleted();
    /// Forgets that the report was sent (a new installation, or a test).
    static void ResetFirstLevelCompleted() { _firstLevelCompleted = false; }

private:
    static inline bool _firstLevelCompleted = false;
};

}  // namespace KestroAnalytics
