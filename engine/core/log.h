#pragma once
// The engine log: plain, warning, error and exception lines, sent to every attached sink.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Log, Warning, Error, Exception };

const char* ToString(LogType type);

struct LogLine {
    LogType type;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(LogType, std::string_view)>;

    static void Info(std::string_view text) { Write(LogType::Log, text); }
    static void Warning(std::string_view text) { Write(LogType::Warning, text); }
    static void Error(std::string_view text) { Write(LogType::Error, text); }
    static void Exception(std::string_view text) { Write(LogType::Exception, text); }
    static void Write(LogType type, std::string_view text);

    /// Returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    /// The console sink (stdout for plain lines, stderr for the rest) is attached until this turns it off.
    static void SetConsoleEnabled(bool on);
};

/// Collects every line written while it lives; tests read what was logged.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    /// Whether any line (of the type, if given) contains the text.
    bool Contains(std::string_view text) const;
    bool Contains(LogType type, std::string_view text) const;
    int Count(std::string_view text) const;
    void Clear() { lines_.clear(); }
    /// Every line joined, for failure messages.
    std::string Dump() const;

private:
    std::vector<LogLine> lines_;
    int id_;
};

}  // namespace engine
