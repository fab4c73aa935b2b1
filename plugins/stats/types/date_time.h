#pragma once
// A date and time as a tick count: 100-nanosecond units since 0001-01-01 00:00:00, without a time zone.
#include <cstdint>
#include <string>

namespace Orvane::Plugins::OrvStats::Models {

struct DateTime {
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kTicksPerDay = kTicksPerSecond * 86'400;
    static constexpr int64_t kMinTicks = 0;
    /// 9999-12-31 23:59:59.9999999
    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;

    int64_t Ticks = 0;

    static constexpr bool IsValidTicks(int64_t ticks) { return ticks >= kMinTicks && ticks <= kMaxTicks; }
    /// Midnight of the given day; the day must exist.
    static DateTime FromDate(int year, int month, int day);
    static DateTime FromTicks(int64_t ticks) { return DateTime{ticks}; }
    static DateTime MinValue() { return DateTime{kMinTicks}; }
    static DateTime MaxValue() { return DateTime{kMaxTicks}; }

    bool IsValid() const { return IsValidTicks(Ticks); }
    DateTime AddSeconds(double seconds) const {
        return DateTime{Ticks + static_cast<int64_t>(seconds * kTicksPerSecond)};
    }
    /// The invariant general form "MM/dd/yyyy HH:mm:ss"; false for a tick count that is no date.
    bool TryFormat(std::string& out) const;

    bool operator==(const DateTime&) const = default;
    auto operator<=>(const DateTime&) const = default;
};

}  // namespace Orvane::Plugins::OrvStats::Models
