#include "framework/gm/kes_gm_player_progress.h"

#include <fmt/format.h>

#include "engine/prefs/preferences.h"

namespace KestroGM {

using engine::Preferences;

namespace {
constexpr const char* kLevelTooLow = "Level can NOT be lower than 1!";
constexpr const char* kStatusOptions =
    "Stop progress could not be initiated. Please send one of the following options as status parameter:\n"
    "- 0: Player failed the level.\n- 1: Player succeeded the level.\n"
    "- 2: Player failed the level, but still increase the player's level in GM.";
}  // namespace

std::string KesGmPlayerProgress::StepName(int level) {
    return fmt::format("L{:03}", level);
}

int KesGmPlayerProgress::Level() const {
    return Preferences::GetInt(ProgressLevel, 1);
}

void KesGmPlayerProgress::StartProgress() {
    StartProgress(Level());
}

void KesGmPlayerProgress::StartProgress(int level) {
    if (level <= 0) {
        Log.Error(kLevelTooLow);
        return;
    }
    StartStep(StepName(level));
}

void KesGmPlayerProgress::StopProgress(int status) {
    StopProgress(Level(), status);
}

void KesGmPlayerProgress::StopProgress(int level, int status) {
    if (status < 0 || status > 2) {
        Log.Error(kStatusOptions);
        return;
    }
    if (level <= 0) {
        Log.Error(kLevelTooLow);
        return;
    }
    StopStep(StepName(level), status);
}

void KesGmPlayerProgress::StartStep(const std::string& name) {
    Log.Debug("Progress Started: " + name);
    if (_running.count(name) && !_isPersistent) {
        Log.Error("Same progress with key: " + name + "is ALREADY being tracked!");
        return;
    }
    _running.insert(name);
}

void KesGmPlayerProgress::StopStep(const std::string& name, int status) {
    if (!_running.count(name)) {
        Log.Error("Player progress with key " + name + " does NOT exist!", "GetNonFinalizedProgress");
        Log.Error("Player progress with key " + name + " does NOT exist!", "StopProgress");
        return;
    }
    Log.Debug(fmt::format("Progress Stopped.Name:{} Status:{}", name, status));
    _running.erase(name);
    if ((status == 1 || status == 2) && name.find('L') != std::string::npos) {
        Preferences::SetInt(ProgressLevel, Level() + 1);
        Preferences::Save();
    }
}

}  // namespace KestroGM
