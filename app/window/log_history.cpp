/*
 * Registers a sink with the engine log and keeps the newest lines in a bounded queue. The sink
 * holds `this`, so the destructor removes it; one mutex guards the queue between logging threads
 * and readers.
 */
#include "app/window/log_history.h"

namespace bumpa::window {

// A capacity of 0 becomes 1, since the sink would otherwise pop from an empty queue.
LogHistory::LogHistory(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {
    sink_ = engine::Log::AddSink([this](engine::LogType type, std::string_view text) {
        std::lock_guard lock(mutex_);
        if (lines_.size() >= capacity_) lines_.pop_front();
        lines_.push_back({type, std::string(text)});
    });
}

LogHistory::~LogHistory() {
    engine::Log::RemoveSink(sink_);
}

bool LogHistory::Passes(const engine::LogLine& line, LogLevelFilter filter) {
    using engine::LogType;
    bool debug = line.type == LogType::Warning && line.text.starts_with("[DEBUG] ");
    switch (filter) {
        case LogLevelFilter::Debug:
            return true;
        case LogLevelFilter::Info:
            return !debug;
        case LogLevelFilter::Warning:
            // A "[DEBUG] " line is dropped here although its type is Warning.
            return !debug && line.type != LogType::Log;
        case LogLevelFilter::Error:
            return line.type == LogType::Error || line.type == LogType::Exception;
    }
    return true;
}

// Returns copies, so the caller can read them without the lock.
std::vector<engine::LogLine> LogHistory::Lines(LogLevelFilter filter) const {
    std::lock_guard lock(mutex_);
    std::vector<engine::LogLine> out;
    for (const auto& l : lines_)
        if (Passes(l, filter)) out.push_back(l);
    return out;
}

void LogHistory::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace bumpa::window
