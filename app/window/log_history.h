#pragma once
// The last lines of the engine log, kept for the debug panel while it lives (from the window's opening,
// so start-up lines are there too). Lines may come from any thread.
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace bumpa::window {

/// What a log view shows, from everything to errors only. The framework writes its debug lines to the
/// warning log with "[DEBUG] " in front; they count as Debug here.
enum class LogLevelFilter { Debug = 0, Info, Warning, Error };

class LogHistory {
public:
    explicit LogHistory(size_t capacity = 2000);
    ~LogHistory();
    LogHistory(const LogHistory&) = delete;
    LogHistory& operator=(const LogHistory&) = delete;

    /// The kept lines that pass `filter`, oldest first.
    std::vector<engine::LogLine> Lines(LogLevelFilter filter) const;
    void Clear();
    static bool Passes(const engine::LogLine& line, LogLevelFilter filter);

private:
    size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<engine::LogLine> lines_;
    int sink_ = 0;
};

}  // namespace bumpa::window
