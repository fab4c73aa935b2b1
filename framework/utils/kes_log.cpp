/*
 * Joins component name, prefix and message into one line and passes it to the engine log call
 * chosen by level; Call has already filtered by level.
 */
#include "framework/utils/kes_log.h"

#include "engine/core/log.h"
#include "engine/core/process_state.h"

namespace KestroLog {

namespace {
const bool kRegistered = engine::ProcessState::Register(+[] { KesLog::IsDebugModeOn = false; });
}  // namespace

void KesLog::ShowLog(std::string_view log, DebugLevels debugLevel, std::string_view prefix) const {
    if (!IsDebugModeOn) return;  // checked first so that a silent logger builds no text
    // Name "Ads", prefix "Init" and message "ok" give "[Ads] [Init]: ok".
    std::string line = ComponentName();
    if (!prefix.empty()) {
        line += '[';
        line += prefix;
        line += ']';
    }
    line += ": ";
    line += log;
    switch (debugLevel) {
        case DebugLevels::Debug:
            // Debug lines go out as warnings, told apart by their tag.
            engine::Log::Warning("[DEBUG] " + line);
            break;
        case DebugLevels::Info:
            engine::Log::Info(line);
            break;
        case DebugLevels::Warning:
            engine::Log::Warning(line);
            break;
        case DebugLevels::Exception:
            engine::Log::Exception(line);
            break;
        case DebugLevels::Error:
        case DebugLevels::Special:
            engine::Log::Error(line);
            break;
        // None prints nothing.
        default:
            break;
    }
}

}  // namespace KestroLog
