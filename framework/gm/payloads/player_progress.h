#pragma once
// One tracked step of the player's progress: a named real-time stopwatch that, once stopped with a result,
// stands for one or more finished runs of the same step and result.
#include <string>

#include <nlohmann/json.hpp>

#include "framework/utils/real_time_stopwatch.h"

namespace KestroGM {

class PlayerProgress {
public:
    /// The stopwatch stands still.
    PlayerProgress() = default;
    /// The stopwatch runs from now.
    explicit PlayerProgress(std::string name);

    std::string stepName;
    int stepCount = 0;
    /// Whole seconds accumulated.
    int stepDuration = 0;
    /// 1 succeeded, 0 failed.
    int status = 0;

    /// The step name and the status, which is what records of the same step merge under ("L0011").
    std::string Key() const { return stepName + std::to_string(status); }
    bool IsRunning() const { return _stopwatch.IsRunning(); }
    void Pause() { _stopwatch.Stop(); }
    void Resume() { _stopwatch.Start(); }
    /// Adds the stopwatch's time, rounded to whole seconds (halves to even), and leaves it stopped at zero.
    void SaveDuration();
    void Finalize(int targetStatus);
    /// Adds another record's runs and seconds to this one.
    void Merge(const PlayerProgress& other);

private:
    KestroUtils::RealTimeStopwatch _stopwatch;
};

/// The four public fields in their order; reading needs all four with their types (throws otherwise).
void to_json(nlohmann::json& j, const PlayerProgress& progress);
void to_json(nlohmann::ordered_json& j, const PlayerProgress& progress);
void from_json(const nlohmann::json& j, PlayerProgress& progress);

}  // namespace KestroGM
