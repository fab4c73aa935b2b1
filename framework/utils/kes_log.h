#pragma once
// The framework's per-component logger. Nothing prints unless the process-wide switch is on.
#include <string>
#include <string_view>

namespace KestroLog {

enum class DebugLevels : int {
    None = 0,
    Debug = 5,
    Info = 10,
    Warning = 20,
    Exception = 30,
    Error = 40,
    Special = 50,
};

class KesLog {
public:
    /// The master switch; the app turns it on with --debug-log.
    static inline bool IsDebugModeOn = false;

    KesLog(std::string componentName, DebugLevels debugLevel)
        : DebugLevel(debugLevel), _componentName(std::move(componentName)) {}

    DebugLevels DebugLevel;

    /// "[Name] ", or "" for an empty name.
    std::string ComponentName() const { return _componentName.empty() ? "" : "[" + _componentName + "] "; }
    void SetComponentName(std::string name) { _componentName = std::move(name); }

    void Debug(std::string_view log, std::string_view prefix = "") const { Call(log, DebugLevels::Debug, prefix); }
    void Info(std::string_view log, std::string_view prefix = "") const { Call(log, DebugLevels::Info, prefix); }
    void Warning(std::string_view log, std::string_view prefix = "") const {
        Call(log, DebugLevels::Warning, prefix);
    }
    void Error(std::string_view log, std::string_view prefix = "") const { Call(log, DebugLevels::Error, prefix); }

private:
    void Call(std::string_view log, DebugLevels level, std::string_view prefix) const {
        if (static_cast<int>(DebugLevel) <= static_cast<int>(level)) ShowLog(log, level, prefix);
    }
    void ShowLog(std::string_view log, DebugLevels debugLevel, std::string_view prefix) const;

    std::string _componentName;
};

}  // namespace KestroLog
