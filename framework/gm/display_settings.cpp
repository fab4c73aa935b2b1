/*
 * Remembers the requested resolution, frame rate and vsync count and passes each on to an optional
 * applier. The getters return the last value requested, whatever the applier did with it.
 */
#include "framework/gm/display_settings.h"
#include "engine/core/process_state.h"

namespace KestroUtils {

namespace {
struct State {
    std::pair<int, int> resolution{0, 0};
    int targetFrameRate = -1;
    int vSyncCount = 1;
    DisplayApplier applier;
};
State& S() {
    static State state;
    return state;
}
const bool kRegistered = engine::ProcessState::Register(&DisplaySettings::Reset);
}  // namespace

void DisplaySettings::SetResolution(int width, int height) {
    S().resolution = {width, height};
    // The value is stored first, so an applier that reads it back sees the new one. Each callback
    // may be absent.
    if (S().applier.resolution) S().applier.resolution(width, height);
}

std::pair<int, int> DisplaySettings::Resolution() {
    return S().resolution;
}

void DisplaySettings::SetTargetFrameRate(int framesPerSecond) {
    S().targetFrameRate = framesPerSecond;
    if (S().applier.targetFrameRate) S().applier.targetFrameRate(framesPerSecond);
}

int DisplaySettings::TargetFrameRate() {
    return S().targetFrameRate;
}

void DisplaySettings::SetVSyncCount(int count) {
    S().vSyncCount = count;
    if (S().applier.vSyncCount) S().applier.vSyncCount(count);
}

int DisplaySettings::VSyncCount() {
    return S().vSyncCount;
}

void DisplaySettings::SetApplier(DisplayApplier applier) {
    // Values set earlier are not replayed to the new applier.
    S().applier = std::move(applier);
}

void DisplaySettings::Reset() {
    // The applier is moved out before the state is replaced; otherwise later settings would no
    // longer reach it. It is not told about the restored defaults.
    DisplayApplier applier = std::move(S().applier);
    S() = State{};
    S().applier = std::move(applier);
}

}  // namespace KestroUtils
