/*
 * Delivers log lines to the console and to registered sinks, all kept in one mutex-guarded state.
 * Write snapshots that state under the lock, then prints and calls the sinks on the caller's
 * thread with the lock released. LogCapture is one such sink: its constructor registers a lambda
 * that stores each line, and its destructor removes it by id.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>

namespace engine {

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
    bool console = true;
};
LogState& State() {
    static LogState s;
    return s;
}
}  // namespace

const char* ToString(LogType type) {
    switch (type) {
        case LogType::Log:
            return "Log";
        case LogType::Warning:
            return "Warning";
        case LogType::Error:
            return "Error";
        case LogType::Exception:
            return "Exception";
    }
    return "?";
}

void Log::Write(LogType type, std::string_view text) {
    auto& s = State();
    std::vector<Sink> sinks;
    bool console;
    {
        std::lock_guard lock(s.mutex);
        console = s.console;
        // Copied so the sinks run unlocked: one that logs, or adds or removes a sink, would
        // otherwise lock this non-recursive mutex again on the same thread. A sink added during
        // delivery first hears the next line.
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
    }
    if (console) {
        FILE* out = type == LogType::Log ? stdout : stderr;
        const char* tag = type == LogType::Log ? ""
                                               : (type == LogType::Warning
                                                      ? "Warning: "
                                                      : (type == LogType::Error ? "Error: " : "Exception: "));
        // A string_view need not end in a null character, so the precision bounds how much is
        // printed.
        std::fprintf(out, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
        std::fflush(out);
    }
    for (auto& sink : sinks) sink(type, text);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Ids count up from 1 and are not handed out again after a removal, so a stale id removes
    // nothing.
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](auto& p) { return p.first == id; });
}

void Log::SetConsoleEnabled(bool on) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.console = on;
}

LogCapture::LogCapture() {
    // The lambda holds `this`, which is why the class cannot be copied. The text is copied because
    // the view is only lent for the call.
    id_ = Log::AddSink([this](LogType t, std::string_view text) {
        lines_.push_back({t, std::string(text)});
    });
}
LogCapture::~LogCapture() {
    Log::RemoveSink(id_);
}

bool LogCapture::Contains(std::string_view text) const {
    for (auto& l : lines_)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}
bool LogCapture::Contains(LogType type, std::string_view text) const {
    for (auto& l : lines_)
        if (l.type == type && l.text.find(text) != std::string::npos) return true;
    return false;
}
// Counts matching lines, not occurrences: a line "a a" adds 1 for "a". An empty text matches every
// line.
int LogCapture::Count(std::string_view text) const {
    int n = 0;
    for (auto& l : lines_) n += l.text.find(text) != std::string::npos ? 1 : 0;
    return n;
}
std::string LogCapture::Dump() const {
    std::string out;
    for (auto& l : lines_) out += std::string(ToString(l.type)) + ": " + l.text + "\n";
    return out;
}

}  // namespace engine
