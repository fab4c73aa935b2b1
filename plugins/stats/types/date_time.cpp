/*
 * Converts between calendar dates and tick counts by shifting std::chrono's 1970-based day count
 * to one based on year 1.
 */
#include "plugins/stats/types/date_time.h"

#include <chrono>
#include <cstdio>

namespace Orvane::Plugins::OrvStats::Models {

namespace {
// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t kEpochDays = 719'162;
}  // namespace

DateTime DateTime::FromDate(int year, int month, int day) {
    using namespace std::chrono;
    sys_days d{std::chrono::year{year} / std::chrono::month{unsigned(month)} /
               std::chrono::day{unsigned(day)}};
    // 1970-01-01 counts as day 0 in chrono and becomes day 719162 here, while 0001-01-01 becomes
    // tick 0.
    return DateTime{(d.time_since_epoch().count() + kEpochDays) * kTicksPerDay};
}

bool DateTime::TryFormat(std::string& out) const {
    if (!IsValid()) return false;
    using namespace std::chrono;
    // IsValid has ruled out negative ticks, so division and remainder round down as needed.
    int64_t days = Ticks / kTicksPerDay;
    int64_t secondOfDay = (Ticks % kTicksPerDay) / kTicksPerSecond;
    year_month_day ymd{sys_days{std::chrono::days{days - kEpochDays}}};
    char buf[32];
    // Second 3661 of the day prints as 01:01:01.
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d %02d:%02d:%02d", unsigned(ymd.month()),
                  unsigned(ymd.day()), int(ymd.year()), int(secondOfDay / 3600), int(secondOfDay / 60 % 60),
                  int(secondOfDay % 60));
    out = buf;
    return true;
}

}  // namespace Orvane::Plugins::OrvStats::Models
