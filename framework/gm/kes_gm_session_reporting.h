#pragma once
// Play time and ad impressions reported to the GM server; owned by KesGmReporting. Play time is measured
// on a real-time stopwatch from boot readiness, added up in the preference store at every pause, focus
// loss and every 30 s of play, and sent either as a plain legacy form (the server's
// legacyMarketingEnabled) or as entries of a persistent queue, each under a unique key: the whole queue is
// sent, what the server accepted leaves it, and the accepted keys are confirmed in a second request.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/routines/routine.h"
#include "framework/gm/payloads/idfa_authorization_status.h"
#include "framework/gm/payloads/update_session.h"
#include "framework/utils/ad_format.h"
#include "framework/utils/kes_log.h"
#include "framework/utils/real_time_stopwatch.h"

namespace engine {
class WebRequest;
}

namespace KestroGM {

class KesGmSessionReporting {
public:
    static constexpr int _retryInterval = 10;
    static constexpr int _sendSessionDataInterval = 30;
    static constexpr int RequestTimeoutInSeconds = 10;
    static constexpr const char* _rawImpressionDataKey = "gmRawImpressionData";
    static constexpr const char* _sentImpressionDataKey = "gmSentImpressionData";
    static constexpr const char* _updatedSessionDataKeys = "gmUpdatedSessionDataKeys";
    static constexpr const char* _durationKey = "gmSessionDuration";
    /// The Unix second of the newest entry key, so a later entry never reuses a key.
    static constexpr const char* _lastSessionKeyTimeKey = "gmLastSessionKeyTime";
    static constexpr const char* _retrySessionDataKey = "RetrySessionData";
    static constexpr const char* _retrySessionSuccessDataKey = "RetrySessionSuccess";

    KesGmSessionReporting();
    ~KesGmSessionReporting();
    KesGmSessionReporting(const KesGmSessionReporting&) = delete;
    KesGmSessionReporting& operator=(const KesGmSessionReporting&) = delete;

    void SaveAdWatched(const Models::UpdateSession::ImpressionData& impressionData);
    void SaveAdWatched(KestroUtils::Models::AdFormat adFormat);

    /// Stops the stopwatch and reports (shouldStop), or restarts a stopped one.
    void HandleTimerAndReportSession(bool shouldStop);
    /// Adds `duration` seconds to the stored play time (updateDuration) and reports what is stored.
    void ReportSession(int duration, bool updateDuration);
    /// Confirms the stored accepted keys.
    void NotifyServerWithKeys();

    bool IsStopwatchRunning() const { return _stopwatch.IsRunning(); }
    bool IsSessionDataUpdateInProgress() const { return _isSessionDataUpdateInProgress; }
    bool IsIntervalRunning() const;
    int RewardedCount() const { return _rewardedCountInCurrentSession; }
    int InterstitialCount() const { return _interstitialCountInCurrentSession; }
    int BannerCount() const { return _bannerCountInCurrentSession; }

    KestroLog::KesLog _log{"KesGmSessionReporting", KestroLog::DebugLevels::Debug};

private:
    static KesGmSessionReporting* Current();
    void OnPause(bool paused) { HandleTimerAndReportSession(paused); }
    void OnFocus(bool focused) { HandleTimerAndReportSession(!focused); }
    void OnNativeAuthorizationShown(bool atStart, bool isInitial, int count);
    void OnAuthorizationStatusChanged(Models::IDFAAuthorizationStatus status);
    void StartUp();
    void StartInterval();
    void StopInterval();
    engine::Routine SendSessionDataInIntervalRoutine();
    void SendLegacyReport();
    engine::Routine ReportSessionForNewMarketingRoutine(bool updateDuration);
    engine::Routine NotifyServerRoutine();
    void ClearImpressionData();
    void StoreImpressions();
    /// A key no earlier entry of this installation had.
    std::string NewEntryKey();
    /// The stopwatch's seconds, rounded (halves to even).
    int ElapsedWholeSeconds() const;

    bool _isSessionDataUpdateInProgress = false;
    int _rewardedCountInCurrentSession = 0;
    int _interstitialCountInCurrentSession = 0;
    int _bannerCountInCurrentSession = 0;
    std::optional<std::string> _sendSessionDataInIntervalEnumerator;
    KestroUtils::RealTimeStopwatch _stopwatch;
    std::map<std::string, Models::UpdateSession::ImpressionData> _impressionDataCollection;
    engine::ScopedConnection _nativeUiConnection;
    engine::ScopedConnection _authorizationConnection;
    engine::ScopedConnection _pauseConnection;
    engine::ScopedConnection _focusConnection;
    engine::ScopedConnection _quitConnection;
    std::vector<std::shared_ptr<engine::WebRequest>> _legacyRequests;
    bool _pauseAndFocusSubscribed = false;
};

}  // namespace KestroGM
