#pragma once
// Chooses a quality setting (1-10) from the measured frame rate; KesGm::LiveTune.
#include "engine/core/event.h"
#include "framework/utils/kes_log.h"

namespace KestroGM {

class KesGmLiveTune {
public:
    enum class LiveTuneSource { None = 0, Remote = 1, Runtime = 2 };

    static constexpr int SampleRate = 10;
    static constexpr const char* QualitySettingKey = "qualitySetting";

    /// Raised whenever a setting is applied; the boot controller scales the resolution.
    engine::Event<int> QualitySettingsApplied;
    /// Raised when a final setting is chosen.
    engine::Event<int, int, LiveTuneSource> TuningCompleted;
    bool IsTuningCompleted = false;

    int InitialWidth() const { return _initialWidth; }
    int InitialHeight() const { return _initialHeight; }
    /// The display's resolution when live tune started.
    void SetInitialResolution(int width, int height) {
        _initialWidth = width;
        _initialHeight = height;
    }

    KestroLog::KesLog Log{"KesGmLiveTune", KestroLog::DebugLevels::Debug};

private:
    int _initialWidth = 0;
    int _initialHeight = 0;
};

}  // namespace KestroGM
