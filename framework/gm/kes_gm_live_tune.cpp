/*
 * Searches for the highest workable quality setting by measuring frames, changing the setting and
 * measuring again. OnClientInitialized starts LoadConfig, which takes a stored setting, the
 * server's or a quick tune. After that TakeSnapshot and ApplyResult must alternate: the first
 * leaves an average and marks it as waiting, the second consumes it and moves the setting through
 * SetQualitySetting. Averages are kept per quality in _previousSamples, and asking for a quality
 * already measured ends the search with the best sample. SetFinalQualitySetting then stores,
 * reports and announces the result.
 */
#include "framework/gm/kes_gm_live_tune.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/platform/screen.h"
#include "engine/prefs/preferences.h"
#include "framework/gm/display_settings.h"
#include "framework/gm/internet_connection_controller.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_request.h"
#include "framework/routines/coroutine_controller.h"

namespace KestroGM {

using engine::Preferences;
using KestroCoroutine::CoroutineController;
using KestroUtils::DisplaySettings;

namespace {
std::string Num(float value) {
    return KesJson::FormatNumber(value);
}
// With the default rounding mode halves go to the even neighbour: 8.5 gives 8 and 9.5 gives 10.
int RoundHalfEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}
}  // namespace

// If the handshake is already over, its event may not come again, so the settings are read
// directly instead of waiting for it.
KesGmLiveTune::KesGmLiveTune() {
    if (KesGm::IsInitialized()) {
        OnClientInitialized(KesGm::GameSettings().LiveTuneEnabled());
        return;
    }
    auto& initialized = KesGm::Initialized();
    _onInitialized = engine::ScopedConnection(
        initialized, initialized.Add([this](const Json&, const KesGmGameSettings& settings) {
            _onInitialized.Disconnect();
            OnClientInitialized(settings.LiveTuneEnabled());
        }));
}

KesGmLiveTune::~KesGmLiveTune() = default;

// -1 means the preference has not been read yet; after the first read the cached value is used.
// Before the handshake the result is false, because the server's half starts as false.
bool KesGmLiveTune::IsLiveTuneEnabled() {
    if (_isLiveTuneEnabled == -1)
        _isLiveTuneEnabled =
            Preferences::HasKey(LiveTuneEnabledKey) ? Preferences::GetInt(LiveTuneEnabledKey) : 1;
    return _isLiveTuneEnabled == 1 && _isLiveTuneEnabledFromGameSettings;
}

void KesGmLiveTune::SetIsLiveTuneEnabled(bool value) {
    _isLiveTuneEnabled = value ? 1 : 0;
    Preferences::SetInt(LiveTuneEnabledKey, _isLiveTuneEnabled);
    Preferences::Save();
}

void KesGmLiveTune::OnClientInitialized(bool liveTuneEnabledFromGameSettings) {
    _isLiveTuneEnabledFromGameSettings = liveTuneEnabledFromGameSettings;
    if (!IsLiveTuneEnabled()) return;
    // Taken before any setting is applied, since a handler of QualitySettingsApplied may change
    // the resolution.
    _initialWidth = engine::Screen::Width();
    _initialHeight = engine::Screen::Height();
    _source = LiveTuneSource::None;
    // The deferred call can outlast this object. It holds only a weak reference to _alive, and
    // once that has expired `this` must not be touched. The other callbacks in this class use the
    // same guard.
    std::weak_ptr<char> alive = _alive;
    CoroutineController::DoAfterFixedUpdate([this, alive] {
        if (!alive.expired()) LoadConfig();
    });
}

void KesGmLiveTune::LoadConfig() {
    if (Preferences::HasKey(QualitySettingKey) && Preferences::GetInt(QualitySettingKey, -1) >= 0) {
        int quality = Preferences::GetInt(QualitySettingKey);
        // While this is set CanBeTuned refuses new samples, so a stored setting is applied without
        // being measured again.
        IsTuningCompleted = true;
        _receivedQualitySetting = quality;
        Log.Debug("Local Config will be applied. QualitySetting: " + std::to_string(quality));
        ApplyConfig(quality);
        _isConfigApplied = true;
        return;
    }
    if (!KestroUtils::InternetConnectionController::HasConnection()) {
        QuickTune();
        return;
    }
    std::weak_ptr<char> alive = _alive;
    KesGm::DoAfterInitialized([this, alive](const Json& parameters, const KesGmGameSettings&) {
        if (alive.expired()) return;
        auto it = parameters.find(QualitySettingKey);
        if (it != parameters.end()) {
            if (auto quality = KesJson::ParseInt32(KesJson::TextForm(*it))) {
                // Tuning is not marked complete here: the server's setting is a starting point,
                // and snapshots may still move it.
                _source = LiveTuneSource::Remote;
                _receivedQualitySetting = *quality;
                Log.Debug("Received QualitySetting from Server. QualitySetting: " + std::to_string(*quality));
                ApplyConfig(*quality);
                _isConfigApplied = true;
                return;
            }
            Log.Error("Server returned MALFORMED QualitySetting");
        } else {
            Log.Debug("Server did NOT return any QualitySetting");
        }
        // A missing or malformed server setting ends up here, and the device is measured instead.
        _isConfigApplied = false;
        QuickTune();
    });
}

void KesGmLiveTune::ApplyConfig(int quality) {
    Log.Info("Config will be applied. QualitySetting: " + std::to_string(quality));
    SetQualitySetting(quality);
}

bool KesGmLiveTune::CanBeTuned() {
    if (!IsLiveTuneEnabled()) {
        Log.Debug("LiveTune is DISABLED");
        return false;
    }
    if (IsTuningCompleted) {
        Log.Debug("Tuning is already completed");
        return false;
    }
    // A second snapshot before ApplyResult would push the first into the previous slot without its
    // ever having been evaluated.
    if (_waitingForApplyResult) {
        Log.Warning("There is unapplied results. Snapshot will NOT be taken");
        return false;
    }
    return true;
}

// At a target of 60, an average of 45 gives 7.75 and so 8, while 10 gives 2.5 and so 2. Averages
// above the target are held at 10. The target must not be zero.
int KesGmLiveTune::CalculateQualitySetting(float averageFps, int targetFps) {
    float raw = averageFps * 9.0f / static_cast<float>(targetFps) + 1.0f;
    return std::clamp(RoundHalfEven(raw), 1, 10);
}

void KesGmLiveTune::QuickTune() {
    if (!CanBeTuned()) return;
    Log.Debug("QuickTune is started. Taking sample");
    std::weak_ptr<char> alive = _alive;
    _fpsSampler.TakeSample(QuickTuneSampleCount, QuickTuneSampleRate, [this, alive](float average) {
        if (!alive.expired()) OnQuickTuneSample(average);
    });
}

void KesGmLiveTune::OnQuickTuneSample(float average) {
    // Recorded under the setting that was active during the measurement, before that setting
    // changes, so a later return to it is recognised as a loop.
    RecordSample(_currentQualitySetting, average);
    // At a target of 60 anything above 45 keeps the current setting. Tuning stays open and
    // _initialFps stays unset, so the first snapshot can fill it.
    if (average / static_cast<float>(_targetFps) > 0.75f) {
        Log.Debug("Average FPS: " + Num(average) + ", No need to QuickTune!");
        return;
    }
    _initialFps = static_cast<int>(average);
    int quality = CalculateQualitySetting(average, _targetFps);
    Log.Debug("QuickTune is finished. Average FPS: " + Num(average) +
              ", QualitySetting: " + std::to_string(quality));
    SetQualitySetting(quality);
}

// The average arrives later through the callback; until then ApplyResult has nothing to evaluate.
void KesGmLiveTune::TakeSnapshot(int duration) {
    if (!CanBeTuned()) return;
    Log.Debug("Taking Snapshot");
    std::weak_ptr<char> alive = _alive;
    _fpsSampler.TakeSample(duration * SampleRate, SampleRate, [this, alive](float average) {
        if (!alive.expired()) OnSnapshotSample(average);
    });
}

void KesGmLiveTune::OnSnapshotSample(float average) {
    Log.Debug("## Average FPS: " + Num(average));
    RecordSample(_currentQualitySetting, average);
    // Only the first snapshot sets the initial rate, and only if the quick tune has not already
    // done so.
    if (!(_fpsOnlastSnapshot > 0) && _initialFps == -1) {
        _initialFps = static_cast<int>(average);
        Log.Debug("Initial FPS: " + std::to_string(_initialFps));
    }
    _waitingForApplyResult = true;
    // The last value has to move before it is overwritten. After the first snapshot the previous
    // value is therefore -1, which ApplyResult reads as no previous snapshot.
    _fpsOnPreviousSnapshot = _fpsOnlastSnapshot;
    _fpsOnlastSnapshot = average;
}

// The first average for a quality stands; a later measurement of the same quality is dropped.
void KesGmLiveTune::RecordSample(int quality, float average) {
    for (const auto& sample : _previousSamples)
        if (sample.first == quality) {
            Log.Warning("Sample is ALREADY recorded");
            return;
        }
    _previousSamples.emplace_back(quality, average);
}

void KesGmLiveTune::ApplyResult() {
    if (IsTuningCompleted) {
        Log.Debug("Tuning is already completed");
        return;
    }
    if (!_waitingForApplyResult) {
        Log.Debug("No Snapshot to Apply");
        return;
    }
    float last = _fpsOnlastSnapshot;
    float previous = _fpsOnPreviousSnapshot;
    int current = _currentQualitySetting;
    int previousQuality = _previousQualitySetting;
    // After a stored or server setting the first snapshot serves only as a baseline. Clearing the
    // waiting mark lets the next one be taken, and the comparison is made then.
    if (_isConfigApplied && previous < 0) {
        Log.Debug("Config applied but previous snapshot is NOT available. Wait for next capture.");
        _waitingForApplyResult = false;
        return;
    }
    _waitingForApplyResult = false;
    // A slow device never gets back to 60.
    if (last <= static_cast<float>(_minInitialFpsLimit) ||
        (current <= 5 && last <= static_cast<float>(2 * _minInitialFpsLimit)))
        _targetFps = 30;

    // Both figures are shares of the target, which may just have dropped to 30. A first snapshot
    // of 40 at target 60 gives a ratio of 0.67 and, against the previous -1, an increase of 0.68.
    // That reaches the last branch, where 40 maps to quality 7.
    float ratio = last / static_cast<float>(_targetFps);
    float increase = (last - previous) / static_cast<float>(_targetFps);
    Log.Debug(fmt::format(
        "FpsToTarget: {},\nIncreaseInLastTry: {},\nFpsOnPreviousSnapshot: {},\nCurrentQualitySetting: {}",
        Num(ratio), Num(increase), Num(previous), current));
    // Going from 10 to 7 gives 8.5, which rounds to 8.
    int middle = RoundHalfEven((previousQuality + current) * 0.5);

    // If quality 7 then gives 59 after 40, the ratio is 0.98 and the increase 0.32, so 8 is tried.
    // The check on the previous value keeps the -1 of a first snapshot from passing as a large
    // gain.
    if (static_cast<double>(ratio) > 0.95 && static_cast<double>(increase) > 0.3 && previous >= 0) {
        Log.Debug("Target FPS is reached. But There was too big difference try higher value");
        // Between neighbours such as 7 and 6 the middle can round to the current setting; a step
        // of one keeps the search moving.
        SetQualitySetting(middle == current ? current + 1 : middle);
    } else if (ratio > 0.9f) {
        Log.Debug("Target FPS is reached");
        SetFinalQualitySetting(current);
    } else if (std::abs(static_cast<double>(increase)) < 0.05) {
        Log.Debug("Nothing changed on last try, stay! targetFrameRate:" + Num(last));
        SetFinalQualitySetting(current);
    } else if (static_cast<double>(increase) < -0.2) {
        Log.Debug("Gone too bad, try lower value");
        SetQualitySetting(middle == current ? current - 1 : middle);
    } else if (static_cast<double>(increase) < -0.05) {
        Log.Debug("Gone a little bad, go back and stay");
        SetQualitySetting(previousQuality);
        // Going back usually meets a recorded sample, which already chose the final setting; choosing it a
        // second time would report it twice.
        if (!IsTuningCompleted) SetFinalQualitySetting(_currentQualitySetting);
    } else {
        Log.Debug("Got better");
        int calculated = CalculateQualitySetting(last, _targetFps);
        // Goes down by at least one, even if the formula asks for the same or a higher setting. At
        // 1 the clamp in SetQualitySetting keeps it at 1.
        SetQualitySetting(calculated < current ? calculated : current - 1);
    }
}

void KesGmLiveTune::SetQualitySetting(int quality) {
    quality = std::clamp(quality, 1, 10);
    // Skips the loop check but still applies, so a changed target frame rate reaches the display.
    if (quality == _currentQualitySetting) {
        ApplyQualitySetting(quality);
        return;
    }
    bool finalize = false;
    bool seen = std::any_of(_previousSamples.begin(), _previousSamples.end(),
                            [quality](const auto& sample) { return sample.first == quality; });
    if (seen) {
        Log.Debug("We are in a loop, choose best sample and continue");
        std::pair<int, float> best{0, 0.0f};
        // With 40 at quality 10 and 59 at quality 7, a request for 10 ends at 7. On a tie the
        // sample recorded first wins.
        for (const auto& sample : _previousSamples)
            if (sample.second > best.second) best = sample;
        Log.Debug("## BEST SAMPLE: QualitySetting: " + std::to_string(best.first) +
                  ", FPS: " + Num(best.second));
        // Only samples of no frame rate at all leave no best one; the setting asked for stays then.
        if (best.first != 0) quality = best.first;
        // SetFinalQualitySetting takes the final frame rate from this field, so it has to belong
        // to the chosen sample.
        _fpsOnlastSnapshot = best.second;
        finalize = true;
    }
    Log.Debug("Set QualitySetting: " + std::to_string(quality));
    _previousQualitySetting = _currentQualitySetting;
    _currentQualitySetting = quality;
    ApplyQualitySetting(quality);
    // Must follow ApplyQualitySetting, which sets the general target frame rate; the final one
    // would otherwise be overwritten.
    if (finalize) SetFinalQualitySetting(quality);
}

void KesGmLiveTune::ApplyQualitySetting(int quality) {
    DisplaySettings::SetTargetFrameRate(_targetFps);
    DisplaySettings::SetVSyncCount(0);
    QualitySettingsApplied.Raise(quality);
}

void KesGmLiveTune::SetFinalQualitySetting(int quality) {
    IsTuningCompleted = true;
    Log.Info("Best value for Quality Setting is: " + std::to_string(quality) +
             ", best FPS available: " + Num(_fpsOnlastSnapshot));
    // LoadConfig finds this value at the next launch and then skips the measuring.
    Preferences::SetInt(QualitySettingKey, quality);
    Preferences::Save();
    int finalFps = static_cast<int>(_fpsOnlastSnapshot);
    DisplaySettings::SetTargetFrameRate(finalFps);
    // The source stays Remote only if the search ends on the server's own setting. With nothing
    // received the field is 0, which no clamped setting equals.
    if (_receivedQualitySetting != quality) _source = LiveTuneSource::Runtime;
    ReportPerformance(quality, _initialFps, finalFps);
    TuningCompleted.Raise(quality, finalFps, _source);
}

void KesGmLiveTune::ReportPerformance(int quality, int initialFps, int finalFps) {
    CoroutineController::StartCoroutine(PerformanceReportRoutine(quality, initialFps, finalFps));
}

// Static and with its arguments by value, so the report does not depend on the tuner that started
// it.
engine::Routine KesGmLiveTune::PerformanceReportRoutine(int quality, int initialFps, int finalFps) {
    KestroLog::KesLog& log = KesGm::LiveTune() ? KesGm::LiveTune()->Log : KesGm::Log();
    if (!KesGm::IsInitialized()) {
        log.Error("KesGm is NOT Initialized yet!");
        co_return;
    }
    KesGmConfig* config = KesGm::Config();
    log.Debug(fmt::format(
        "PerformanceReport:\nplayerId:{}\ngameId: {}\nqualitySetting: {}\ninitialFps: {}\nfinalFps: {}",
        KesGm::PlayerId(), config->GameId(), quality, initialFps, finalFps));
    engine::WebForm form = KesGm::CreateRequest();
    form.AddField("deviceModel", config->DeviceModel());
    form.AddField("deviceOs", config->DeviceOs());
    form.AddField("qualitySetting", std::to_string(quality));
    form.AddField("initialFps", std::to_string(initialFps));
    form.AddField("finalFps", std::to_string(finalFps));
    KesGmRequest request("/performance", form, {.chunkedTransfer = false});
    co_yield request.SendAndWait();

    // The client may have been reset while the request ran; its logger went with it.
    KestroLog::KesLog& after = KesGm::LiveTune() ? KesGm::LiveTune()->Log : KesGm::Log();
    if (!request.StatusOk()) {
        after.Error(request.Rejection("Performance report"));
        co_return;
    }
    std::optional<Json> result;
    if (request.ServerResult(result)) after.Info("Performance report is sent!");
}

}  // namespace KestroGM
