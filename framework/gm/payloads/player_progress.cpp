/*
 * Times a step in whole seconds, adds records together and converts them to and from JSON. A named
 * record starts timing when it is built, Finalize closes it as a single run with its status, and
 * Merge then folds in further records. Counts and seconds both go through one capped addition.
 */
#include "framework/gm/payloads/player_progress.h"

#include <cmath>
#include <limits>

namespace KestroGM {

namespace {

// Adds in 64 bits and caps at the int maximum, so 2147483647 + 1 stays 2147483647 instead of
// overflowing.
int SaturatedSum(int a, int64_t b) {
    int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(sum);
}

template <class J>
void Write(J& j, const PlayerProgress& p) {
    j = J::object();
    j["stepName"] = p.stepName;
    j["stepCount"] = p.stepCount;
    j["stepDuration"] = p.stepDuration;
    j["status"] = p.status;
}

}  // namespace

PlayerProgress::PlayerProgress(std::string name) : stepName(std::move(name)) {
    _stopwatch.Start();
}

void PlayerProgress::SaveDuration() {
    _stopwatch.Stop();
    // nearbyint follows the default rounding mode, which rounds halves to even.
    double seconds = std::nearbyint(_stopwatch.ElapsedSeconds());
    // A negative reading counts as zero. With 10 seconds stored and 2.5 on the stopwatch, 2 is
    // added and the total is 12.
    stepDuration = SaturatedSum(stepDuration, static_cast<int64_t>(std::max(0.0, seconds)));
    // Without the reset, a second call would add the same time again.
    _stopwatch.Reset();
}

void PlayerProgress::Finalize(int targetStatus) {
    stepCount = 1;
    status = targetStatus;
    SaveDuration();
}

// Neither stepName nor status is compared, so the caller must pair records that have the same
// Key().
void PlayerProgress::Merge(const PlayerProgress& other) {
    stepCount = SaturatedSum(stepCount, other.stepCount);
    stepDuration = SaturatedSum(stepDuration, other.stepDuration);
}

void to_json(nlohmann::json& j, const PlayerProgress& progress) {
    Write(j, progress);
}

void to_json(nlohmann::ordered_json& j, const PlayerProgress& progress) {
    Write(j, progress);
}

void from_json(const nlohmann::json& j, PlayerProgress& progress) {
    // Drops the old contents and stopwatch first; if a field below throws, progress keeps only
    // what was read before it.
    progress = PlayerProgress();
    j.at("stepName").get_to(progress.stepName);
    j.at("stepCount").get_to(progress.stepCount);
    j.at("stepDuration").get_to(progress.stepDuration);
    j.at("status").get_to(progress.status);
}

}  // namespace KestroGM
