#pragma once
// Chooses a quality setting (1-10) from the measured frame rate; KesGm::LiveTune. Idle until a handshake
// succeeds with live tune enabled; then a stored setting is applied (and tuning is complete), or the
// server's, or a quick tune measures about two seconds and picks one. A game may go on with the snapshot
// cycle (TakeSnapshot, then ApplyResult) until a final setting is chosen, stored and reported.
#include <map>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "engine/routines/routine.h"
#include "framework/gm/kes_gm_fps_sampler.h"
#include "framework/utils/kes_log.h"

namespace KestroGM {

class KesGmLiveTune {
public:
    enum class LiveTuneSource { None = 0, Remote = 1, Runtime = 2 };

    static constexpr int SampleRate = 10;
    static constexpr const char* QualitySettingKey = "qualitySetting";
    static constexpr const char* LiveTuneEnabledKey = "LiveTuneEnabled";
    /// The quick tune's sample: 30 values at 15 a second.
    static constexpr int QuickTuneSampleCount = 30;
    static constexpr int QuickTuneSampleRate = 15;

    /// Waits for the handshake (see the type's comment).
    KesGmLiveTune();
    virtual ~KesGmLiveTune();
    KesGmLiveTune(const KesGmLiveTune&) = delete;
    KesGmLiveTune& operator=(const KesGmLiveTune&) = delete;

    /// Raised whenever a setting is applied; the boot controller scales the resolution.
    engine::Event<int> QualitySettingsApplied;
    /// Raised when a final setting is chosen: the setting, the frame rate it gave, and its source.
    engine::Event<int, int, LiveTuneSource> TuningCompleted;
    bool IsTuningCompleted = false;

    /// The stored switch ("LiveTuneEnabled", on when missing) and the server's liveTuneEnabled, both.
    bool IsLiveTuneEnabled();
    /// Stores the local switch.
    void SetIsLiveTuneEnabled(bool value);

    int InitialWidth() const { return _initialWidth; }
    int InitialHeight() const { return _initialHeight; }
    /// The display's resolution when live tune started.
    void SetInitialResolution(int width, int height) {
        _initialWidth = width;
        _initialHeight = height;
    }

    /// Measures once and chooses a setting from the average.
    void QuickTune();
    /// Measures for `duration` seconds at SampleRate samples a second.
    void TakeSnapshot(int duration);
    /// Evaluates the last snapshot and moves the setting, or chooses the final one.
    void ApplyResult();
    /// Applies a setting (clamped to 1-10), with loop detection.
    virtual void SetQualitySetting(int quality);
    /// Starts the /performance report.
    void ReportPerformance(int quality, int initialFps, int finalFps);

    /// clamp(round(averageFps * 9 / targetFps + 1), 1, 10), halves to even.
    static int CalculateQualitySetting(float averageFps, int targetFps);

    // Read-only views for diagnostics and tests.
    int CurrentQualitySetting() const { return _currentQualitySetting; }
    int PreviousQualitySetting() const { return _previousQualitySetting; }
    int TargetFps() const { return _targetFps; }
    int InitialFps() const { return _initialFps; }
    float FpsOnLastSnapshot() const { return _fpsOnlastSnapshot; }
    float FpsOnPreviousSnapshot() const { return _fpsOnPreviousSnapshot; }
    bool IsWaitingForApplyResult() const { return _waitingForApplyResult; }
    LiveTuneSource Source() const { return _source; }
    /// One measured average per quality, in the order recorded.
    const std::vector<std::pair<int, float>>& PreviousSamples() const { return _previousSamples; }

    KestroLog::KesLog Log{"KesGmLiveTune", KestroLog::DebugLevels::Debug};

private:
    void OnClientInitialized(bool liveTuneEnabledFromGameSettings);
    void LoadConfig();
    void ApplyConfig(int quality);
    bool CanBeTuned();
    void OnQuickTuneSample(float average);
    void OnSnapshotSample(float average);
    void RecordSample(int quality, float average);
    void ApplyQualitySetting(int quality);
    void SetFinalQualitySetting(int quality);
    static engine::Routine PerformanceReportRoutine(int quality, int initialFps, int finalFps);

    int _isLiveTuneEnabled = -1;
    bool _isLiveTuneEnabledFromGameSettings = false;
    LiveTuneSource _source = LiveTuneSource::None;
    int _receivedQualitySetting = 0;
    int _targetFps = 60;
    std::vector<std::pair<int, float>> _previousSamples;
    KesGmFpsSampler _fpsSampler;
    int _initialWidth = 0;
    int _initialHeight = 0;
    int _initialFps = -1;
    float _fpsOnPreviousSnapshot = -1;
    float _fpsOnlastSnapshot = -1;
    bool _waitingForApplyResult = false;
    bool _isConfigApplied = false;
    int _previousQualitySetting = 10;
    int _currentQualitySetting = 10;
    int _minInitialFpsLimit = 20;
    // Also safe at process exit, when the client's events may be gone before it.
    engine::ScopedConnection _onInitialized;
    std::shared_ptr<char> _alive = std::make_shared<char>();
};

}  // namespace KestroGM
