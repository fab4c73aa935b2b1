/*
 * Counts play time and ad impressions, keeps them in Preferences and sends them to the GM server
 * from coroutines. Stopwatch seconds reach ReportSession from the interval, pause and focus paths;
 * it stores them first and then sends a legacy form or starts the queue routine. That routine
 * turns the stored totals into a keyed queue entry, sends the whole queue and moves the accepted
 * keys to a list that NotifyServerRoutine confirms. Because each stage of the queue path is
 * stored, StartUp can resume what an earlier run left. A flag keeps two queue sends from
 * overlapping.
 */
#include "framework/gm/kes_gm_session_reporting.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/net/web_request.h"
#include "engine/prefs/preferences.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "framework/gm/kes_gm_idfa_controller.h"
#include "framework/gm/kes_gm_request.h"
#include "framework/routines/coroutine_controller.h"

namespace KestroGM {

using engine::Preferences;
using KestroCoroutine::CoroutineController;
using KestroUtils::Models::AdFormat;
using namespace Models::UpdateSession;

namespace {

const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::None:
            return "None";
        case AdFormat::Banner:
            return "Banner";
        case AdFormat::Interstitial:
            return "Interstitial";
        case AdFormat::RewardedVideo:
            return "RewardedVideo";
        case AdFormat::Native:
            return "Native";
    }
    // Reached only by a value outside the listed enumerators.
    return "Unknown";
}

}  // namespace

// Looks the reporter up afresh, and callers must expect null. The routines compare the result with
// this after each request to learn whether they still belong to the live reporter.
KesGmSessionReporting* KesGmSessionReporting::Current() {
    return KesGm::SessionReporting();
}

KesGmSessionReporting::KesGmSessionReporting() {
    // Impressions stored by an earlier run and not yet in an entry stay counted when new ones come.
    ImpressionDataContainer stored;
    ImpressionDataContainer::FromJson(Preferences::GetString(_rawImpressionDataKey, "{}"), stored);
    // The key must be built exactly as in SaveAdWatched, or new impressions would start a second
    // row instead of adding to the stored one.
    for (const ImpressionData& data : stored.impressionDataList)
        _impressionDataCollection[data.AdNetwork() + "_" + data.AdUnitFormat()] = data;
    auto& nativeUi = KesGmIDFAController::IDFANativeUiAuthorizationInitiated();
    _nativeUiConnection =
        engine::ScopedConnection(nativeUi, nativeUi.Add([this](bool atStart, bool isInitial, int count) {
            OnNativeAuthorizationShown(atStart, isInitial, count);
        }));
    auto& authorization = KesGmIDFAController::AuthorizationStatusChanged();
    _authorizationConnection = engine::ScopedConnection(
        authorization, authorization.Add([this](Models::IDFAAuthorizationStatus status) {
            OnAuthorizationStatusChanged(status);
        }));
    // Deferred actions find the reporter again rather than keep a pointer that a reset could leave behind.
    KesGmControllerBase::DoAfterInitialized([] {
        KesGmSessionReporting* self = Current();
        // Two reporters created before the controller is ready leave two pending actions, and both
        // find the newer reporter. The flag makes the second one return instead of subscribing
        // again and restarting the stopwatch.
        if (!self || self->_pauseAndFocusSubscribed) return;
        self->_pauseAndFocusSubscribed = true;
        auto& pause = KesGmControllerBase::PauseStateChanged();
        self->_pauseConnection =
            engine::ScopedConnection(pause, pause.Add([self](bool paused) { self->OnPause(paused); }));
        auto& focus = KesGmControllerBase::FocusStateChanged();
        self->_focusConnection =
            engine::ScopedConnection(focus, focus.Add([self](bool focused) { self->OnFocus(focused); }));
        // Play time counts from here; whatever passed before the controller was ready is not
        // included.
        self->_stopwatch.Restart();
    });
    KesGm::DoAfterInitialized([] {
        if (KesGmSessionReporting* self = Current()) self->StartUp();
    });
    // Time played since the last report would otherwise end with the process.
    auto& quit = KesGmControllerBase::ApplicationQuit();
    _quitConnection = engine::ScopedConnection(quit, quit.Add([this] {
        // After a pause the stopwatch is already stopped and its seconds are stored, so there is
        // nothing to add.
        if (!_stopwatch.IsRunning()) return;
        _stopwatch.Stop();
        // Nothing is sent at quit. The seconds are added to the stored total, and the next run's
        // StartUp finds it above zero and reports it.
        Preferences::SetInt(_durationKey, Preferences::GetInt(_durationKey, 0) + ElapsedWholeSeconds());
        _stopwatch.Reset();
        Preferences::Save();
    }));
}

// The interval routine loops for ever and uses this object's members, so it has to be stopped
// before they go.
KesGmSessionReporting::~KesGmSessionReporting() {
    StopInterval();
}

int KesGmSessionReporting::ElapsedWholeSeconds() const {
    // Under the default rounding mode 12.6 gives 13, 2.5 gives 2 and 3.5 gives 4. A negative
    // reading counts as 0.
    return static_cast<int>(std::nearbyint(std::max(0.0, _stopwatch.ElapsedSeconds())));
}

// Stops the clock without reporting; OnAuthorizationStatusChanged starts it again.
void KesGmSessionReporting::OnNativeAuthorizationShown(bool atStart, bool, int) {
    if (atStart) _stopwatch.Stop();
}

// The status itself does not matter: whatever the answer, a stopped stopwatch restarts and a
// running one is left alone.
void KesGmSessionReporting::OnAuthorizationStatusChanged(Models::IDFAAuthorizationStatus) {
    HandleTimerAndReportSession(false);
}

void KesGmSessionReporting::StartUp() {
    if (KesGm::GameSettings().LegacyMarketingEnabled()) return;
    SentSessionDataContainer queue;
    SentSessionDataContainer::FromJson(Preferences::GetString(_sentImpressionDataKey, "{}"), queue);
    // Any one of three leftovers is enough: queued entries, play time not yet in an entry, or
    // impressions not yet in an entry.
    bool somethingStored = !queue.impressionDataList.empty() || Preferences::GetInt(_durationKey, 0) > 0 ||
                           Preferences::GetString(_rawImpressionDataKey, "{}") != "{}";
    if (somethingStored) {
        // Passing false lets the report proceed with no play time, as when only queued entries are
        // left. Its success also confirms older accepted keys, so the branch below is needed only
        // when nothing else is stored.
        ReportSession(0, false);
    } else if (!Preferences::GetString(_updatedSessionDataKeys).empty()) {
        NotifyServerWithKeys();
    }
    StartInterval();
}

// The routine's key stays set after the interval has been stopped, so having a key is not enough
// and the controller is asked as well.
bool KesGmSessionReporting::IsIntervalRunning() const {
    return _sendSessionDataInIntervalEnumerator &&
           CoroutineController::IsCoroutineRunning(*_sendSessionDataInIntervalEnumerator);
}

// The interval keeps its rhythm whatever the reports and their retries do: each tick stores the play
// time since the last one, so while the server is away a kill loses at most one interval of play.
void KesGmSessionReporting::StartInterval() {
    // Stopping the previous interval first keeps two loops from reading and restarting the same
    // stopwatch.
    StopInterval();
    engine::Routine routine = SendSessionDataInIntervalRoutine();
    // The key must be generated before the routine is moved into StartCoroutine, and it is the
    // only handle StopInterval has.
    _sendSessionDataInIntervalEnumerator = CoroutineController::GenerateKey(routine);
    CoroutineController::StartCoroutine(std::move(routine));
}

void KesGmSessionReporting::StopInterval() {
    if (IsIntervalRunning()) CoroutineController::StopCoroutine(*_sendSessionDataInIntervalEnumerator);
}

engine::Routine KesGmSessionReporting::SendSessionDataInIntervalRoutine() {
    while (true) {
        co_yield engine::WaitForSeconds{static_cast<float>(_sendSessionDataInterval)};
        _log.Debug("Interval arrived. Send Session Data!");
        _stopwatch.Stop();
        // Read between Stop and Restart, so no second is counted in two ticks: a tick at 30.2 s
        // adds 30 to the stored time.
        int seconds = ElapsedWholeSeconds();
        _stopwatch.Restart();
        ReportSession(seconds, true);
    }
}

// Acts only when the stopwatch's state changes. If a pause at 12.6 s is followed by a focus loss,
// the pause reports 13 and the focus loss finds the stopwatch stopped and does nothing. Likewise,
// a second resume does not reset a running count.
void KesGmSessionReporting::HandleTimerAndReportSession(bool shouldStop) {
    if (shouldStop && _stopwatch.IsRunning()) {
        _stopwatch.Stop();
        int seconds = ElapsedWholeSeconds();
        _stopwatch.Reset();
        ReportSession(seconds, true);
    } else if (!shouldStop && !_stopwatch.IsRunning()) {
        _stopwatch.Restart();
    }
}

void KesGmSessionReporting::ReportSession(int duration, bool updateDuration) {
    if (updateDuration) {
        // Stored before any of the early returns below, so the seconds are kept when GM is not
        // initialised or a send is under way. With 40 stored and 13 new, the total becomes 53 and
        // goes out with a later report.
        Preferences::SetInt(_durationKey, Preferences::GetInt(_durationKey, 0) + duration);
        Preferences::Save();
    }
    if (!KesGm::IsInitialized()) return;
    if (KesGm::GameSettings().LegacyMarketingEnabled()) {
        SendLegacyReport();
        return;
    }
    if (_isSessionDataUpdateInProgress) {
        _log.Error("Task Is Already Running!");
        return;
    }
    // Set before the routine starts. Each exit of the routine has to clear it, or every later
    // queue report would stop at the check above; the one exception is the exit for a replaced
    // reporter, which must not touch members.
    _isSessionDataUpdateInProgress = true;
    CoroutineController::StartCoroutine(ReportSessionForNewMarketingRoutine(updateDuration),
                                        std::string_view("gmReportSessionData"));
}

void KesGmSessionReporting::SendLegacyReport() {
    if (!KesGm::IsInitialized()) {
        _log.Error("Kestro GM is NOT initialized yet!");
        return;
    }
    int duration = Preferences::GetInt(_durationKey, 0);
    // Ad counts alone are not sent; they wait until there is play time to go with them.
    if (duration <= 0) {
        _log.Error("Duration can NOT be lower than 1!");
        return;
    }
    engine::WebForm form = KesGmRequest::PlayerForm();
    form.AddField("duration", std::to_string(duration));
    form.AddField("rewardedWatched", std::to_string(_rewardedCountInCurrentSession));
    form.AddField("interstitialWatched", std::to_string(_interstitialCountInCurrentSession));
    form.AddField("bannerWatched", std::to_string(_bannerCountInCurrentSession));
    std::shared_ptr<engine::WebRequest> request = KesGmRequest("/updateSession", form).Send();
    // Not awaited, but kept until its transfer ends: dropping it would abort it.
    std::erase_if(_legacyRequests, [](const auto& r) { return r->IsDone(); });
    _legacyRequests.push_back(std::move(request));
    // The counts and the stored play time return to zero together once the request is handed over,
    // so the next form holds only what came after it.
    _rewardedCountInCurrentSession = 0;
    _interstitialCountInCurrentSession = 0;
    _bannerCountInCurrentSession = 0;
    ClearImpressionData();
}

std::string KesGmSessionReporting::NewEntryKey() {
    using namespace std::chrono;
    int64_t seconds = duration_cast<std::chrono::seconds>(KesGm::ServerTimeNow().time_since_epoch()).count();
    int64_t last = Preferences::GetInt64(_lastSessionKeyTimeKey, 0);
    // Covers two entries in one second and a clock that went back. For player 7 with last =
    // 1700000000 and the same second now, the key becomes "7_1700000001".
    if (seconds <= last) seconds = last + 1;
    // Not saved here: the caller's Save writes it together with the entry that uses the key.
    Preferences::SetInt64(_lastSessionKeyTimeKey, seconds);
    return std::to_string(KesGm::PlayerId()) + "_" + std::to_string(seconds);
}

// Works from the stored totals rather than from a passed duration, so retries and start-up reports
// use the same path. The parameter only decides whether a missing play time is an error.
engine::Routine KesGmSessionReporting::ReportSessionForNewMarketingRoutine(bool updateDuration) {
    if (!KesGm::IsInitialized()) {
        _log.Error("Kestro GM is NOT initialized yet!");
        _isSessionDataUpdateInProgress = false;
        co_return;
    }
    int duration = Preferences::GetInt(_durationKey, 0);
    if (updateDuration && duration <= 0) {
        _log.Error("Duration can NOT be lower than 1!");
        _isSessionDataUpdateInProgress = false;
        co_return;
    }
    SentSessionDataContainer queue;
    SentSessionDataContainer::FromJson(Preferences::GetString(_sentImpressionDataKey, "{}"), queue);
    std::string impressions = Preferences::GetString(_rawImpressionDataKey, "{}");
    // A retry with nothing new skips this block and resends the queue with its old keys.
    if (duration > 0 || impressions != "{}") {
        SentSessionData entry{NewEntryKey(), duration, impressions};
        _log.Debug(fmt::format("NewSessionData: Duration: {}, ImpressionData: {} ", entry.d, entry.i));
        queue.impressionDataList.push_back(std::move(entry));
        // The entry, the cleared play time and impressions and the key's second go in one save, so a kill
        // leaves the time either in the queue or still counted, never both or neither.
        Preferences::SetString(_sentImpressionDataKey, queue.ToJson());
        // The map must be emptied along with its stored copy, or the next StoreImpressions would
        // write the queued impressions back and they would be counted twice.
        _impressionDataCollection.clear();
        Preferences::SetString(_rawImpressionDataKey, "{}");
        Preferences::SetInt(_durationKey, 0);
        Preferences::Save();
    }
    std::vector<std::string> keys;
    // Remembers exactly which entries this request carries, so that only those are removed on
    // success.
    for (const SentSessionData& entry : queue.impressionDataList) keys.push_back(entry.k);
    if (keys.empty()) {
        _isSessionDataUpdateInProgress = false;
        co_return;
    }
    std::string queueJson = queue.ToJson();
    _log.Debug("Sending Session Data:\n" + queueJson);
    engine::WebForm form = KesGmRequest::PlayerForm();
    form.AddField("sessionData", queueJson);
    KesGmRequest request("/updateSessionData", form, {.timeout = RequestTimeoutInSeconds});
    co_yield request.SendAndWait();
    // The reporter may have been replaced during the wait, so this check comes before any member
    // is used. Current is static and does not need this object.
    if (Current() != this) co_return;

    if (!request.Stored()) {
        _log.Error(request.Failure("ReportSessionForNewMarketing FAILED!"));
        // The queue is still stored, so the retry in 10 seconds sends the same entries under the
        // same keys. Current is passed instead of this so that the reporter is looked up again.
        KesGmRequest::RetryLater(
            &Current, static_cast<float>(_retryInterval),
            [](KesGmSessionReporting& self) { self.ReportSession(0, false); },
            std::string(_retrySessionDataKey));
        _isSessionDataUpdateInProgress = false;
        co_return;
    }
    // Entries added meanwhile (none can be while this runs, but the stored queue is the truth) stay queued.
    SentSessionDataContainer stored;
    SentSessionDataContainer::FromJson(Preferences::GetString(_sentImpressionDataKey, "{}"), stored);
    std::erase_if(stored.impressionDataList, [&](const SentSessionData& entry) {
        return std::find(keys.begin(), keys.end(), entry.k) != keys.end();
    });
    // Leaving the queue and joining the accepted keys share one save, so an accepted entry is
    // either still queued or waiting for confirmation.
    Preferences::SetString(_sentImpressionDataKey, stored.ToJson());
    std::string confirmed = Preferences::GetString(_updatedSessionDataKeys);
    // The keys are joined by commas and appended at the end: "7_100" followed by key "7_101" gives
    // "7_100,7_101". NotifyServerRoutine relies on this order.
    for (const std::string& key : keys) confirmed += (confirmed.empty() ? "" : ",") + key;
    Preferences::SetString(_updatedSessionDataKeys, confirmed);
    Preferences::Save();
    NotifyServerWithKeys();
    _isSessionDataUpdateInProgress = false;
}

void KesGmSessionReporting::NotifyServerWithKeys() {
    if (Preferences::GetString(_updatedSessionDataKeys).empty()) {
        _log.Error("No keys to notify server!", "NotifyServer");
        return;
    }
    // The in-progress flag does not cover this routine, so a new report may add keys while a
    // confirmation is on its way.
    CoroutineController::StartCoroutine(NotifyServerRoutine());
}

engine::Routine KesGmSessionReporting::NotifyServerRoutine() {
    if (!KesGm::IsInitialized()) {
        _log.Error("Kestro GM is NOT initialized yet!");
        co_return;
    }
    // This copy is both what gets sent and what is later cut from the stored list.
    std::string keys = Preferences::GetString(_updatedSessionDataKeys);
    if (keys.empty()) co_return;
    engine::WebForm form = KesGm::CreateRequest();
    form.AddField("keys", keys);
    _log.Debug("Sending UpdateSessionDataSuccess with: " + keys);
    KesGmRequest request("/updateSessionDataSuccess", form, {.timeout = RequestTimeoutInSeconds});
    co_yield request.SendAndWait();
    if (Current() != this) co_return;
    if (!request.Stored()) {
        _log.Error(request.Failure("NotifyServer FAILED!"));
        // The keys stay stored until a confirmation succeeds, so the retry sends them again with
        // any added since.
        KesGmRequest::RetryLater(
            &Current, static_cast<float>(_retryInterval),
            [](KesGmSessionReporting& self) { self.NotifyServerWithKeys(); },
            std::string(_retrySessionSuccessDataKey));
        co_return;
    }
    _log.Debug("UpdateSessionDataSuccess successful");
    // Keys accepted while this confirmation was on its way stay for the next one.
    std::string now = Preferences::GetString(_updatedSessionDataKeys);
    // If "7_100" was sent and the list is now "7_100,7_101", the cut leaves ",7_101" and dropping
    // the comma gives "7_101". A list that no longer starts with the sent keys is kept whole.
    std::string rest = now.starts_with(keys) ? now.substr(keys.size()) : now;
    if (rest.starts_with(",")) rest.erase(0, 1);
    Preferences::SetString(_updatedSessionDataKeys, rest);
    Preferences::Save();
}

// Rewrites the whole map at each impression, so a kill afterwards does not lose it.
void KesGmSessionReporting::StoreImpressions() {
    ImpressionDataContainer container;
    for (const auto& [key, data] : _impressionDataCollection) container.impressionDataList.push_back(data);
    Preferences::SetString(_rawImpressionDataKey, container.ToJson());
    Preferences::Save();
}

// Impressions of the same network and format share one row. If c is 2 in the row and 1 in the new
// data, the row ends with 3; r is added likewise, and the other fields keep the first impression's
// values.
void KesGmSessionReporting::SaveAdWatched(const ImpressionData& impressionData) {
    std::string key = impressionData.AdNetwork() + "_" + impressionData.AdUnitFormat();
    auto it = _impressionDataCollection.find(key);
    if (it != _impressionDataCollection.end()) {
        ImpressionData merged = it->second;
        merged.c += impressionData.c;
        merged.r += impressionData.r;
        it->second = merged;
    } else {
        _impressionDataCollection.emplace(key, impressionData);
    }
    StoreImpressions();
}

void KesGmSessionReporting::SaveAdWatched(AdFormat adFormat) {
    switch (adFormat) {
        case AdFormat::Banner:
            ++_bannerCountInCurrentSession;
            break;
        case AdFormat::RewardedVideo:
            ++_rewardedCountInCurrentSession;
            break;
        case AdFormat::Interstitial:
            ++_interstitialCountInCurrentSession;
            break;
        // None and Native end up here and return before anything is counted or stored.
        default:
            _log.Error(std::string("Enter a valid AdFormat! Current AdFormat: ") + AdFormatName(adFormat));
            return;
    }
    // The counters feed the legacy form, this impression the queue. It is identical for all three
    // formats, so they add up in a single row.
    SaveAdWatched(ImpressionData{std::nullopt, "NaN", std::nullopt, 1, 0.0});
    _log.Debug("Ad Watch is count");
}

// Clears the stored play time as well as the impressions, so call it only once both have been
// handed over.
void KesGmSessionReporting::ClearImpressionData() {
    _impressionDataCollection.clear();
    Preferences::SetString(_rawImpressionDataKey, "{}");
    Preferences::SetInt(_durationKey, 0);
    Preferences::Save();
}

}  // namespace KestroGM
