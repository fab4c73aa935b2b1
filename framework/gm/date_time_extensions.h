#pragma once
// Dates of the GM client: UTC instants with millisecond precision, Unix timestamps, and the two text
// forms the client writes (the invariant general pattern for the log, the en-GB long date for the store).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace KestroUtils {

/// A UTC instant.
using DateTime = std::chrono::sys_time<std::chrono::milliseconds>;
/// A signed span of time.
using TimeSpan = std::chrono::milliseconds;

class DateTimeExtensions {
public:
    /// 0001-01-01 00:00:00 UTC, the smallest date.
    static DateTime MinValue();
    /// 1970-01-01 plus `seconds`; the minimum date for 0 or less.
    static DateTime FromUnixTimestamp(int32_t seconds);
    /// 1970-01-01 plus `milliseconds`; the minimum date for 0 or less.
    static DateTime FromUnixTimestamp(int64_t milliseconds);

    /// The current UTC time: the system clock unless a source was set.
    static DateTime UtcNow();
    /// Replaces the system clock (tests of day counting); an empty function restores it.
    static void SetUtcNowSource(std::function<DateTime()> source);

    /// "MM/dd/yyyy HH:mm:ss", the invariant culture's general pattern.
    static std::string ToGeneralString(DateTime value);
    /// The date part in the en-GB long date pattern: "07 March 2026".
    static std::string ToLongDateString(DateTime value);
    /// Midnight UTC of a date written as ToLongDateString writes it (also "7 March 2026" and ISO
    /// "2026-03-07"); none when the text is not such a date.
    static std::optional<DateTime> ParseDate(std::string_view text);
};

}  // namespace KestroUtils
