#include "framework/analytics/kes_analytics_controller.h"

namespace KestroAnalytics {

void KesAnalyticsController::ReportFirstLevelCompleted() {
    if (_firstLevelCompleted) return;
    _firstLevelCompleted = true;
    Report("FirstLevelCompleted");
}

}  // namespace KestroAnalytics
