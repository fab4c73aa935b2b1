/*
 * Converts between UTC instants, Unix timestamps and text, and supplies the current time from a
 * replaceable source. Writing and reading long dates share one fixed table of English month names,
 * so the text does not follow the system's language. Unusable input is answered with a value:
 * timestamps of zero or less become MinValue, and unreadable text becomes nullopt. The time source
 * is shared by the whole process and has a registered reset.
 */
#include "framework/gm/date_time_extensions.h"
#include "engine/core/process_state.h"

#include <array>
#include <cctype>
#include <charconv>

#include <fmt/format.h>

namespace KestroUtils {

namespace {

using namespace std::chrono;

constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};

std::function<DateTime()>& NowSource() {
    static std::function<DateTime()> source;
    return source;
}
// The unary plus turns the lambda into a plain function pointer.
const bool kRegistered = engine::ProcessState::Register(+[] { NowSource() = nullptr; });

// The whole text must be one number: empty text, "7a" and values too large for int all give
// nullopt. Spaces are not skipped, so callers pass exact slices.
std::optional<int> ReadNumber(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The casts matter because tolower is undefined for negative char values, which non-ASCII bytes
// can be.
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<DateTime> MakeDate(int y, int m, int d) {
    year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    // ok() rejects days that the month lacks: 2026-02-30 gives nullopt, while 2024-02-29 passes.
    if (y < 1 || y > 9999 || !ymd.ok()) return std::nullopt;
    return DateTime{sys_days{ymd}.time_since_epoch()};
}

}  // namespace

DateTime DateTimeExtensions::MinValue() {
    return DateTime{sys_days{year{1} / January / 1}.time_since_epoch()};
}

DateTime DateTimeExtensions::FromUnixTimestamp(int32_t seconds) {
    if (seconds <= 0) return MinValue();
    return DateTime{std::chrono::seconds{seconds}};
}

// The argument's type alone selects the unit: an int32_t of 1000 means 1000 seconds, an int64_t of
// 1000 means one second. Check the type at the call site when changing either side.
DateTime DateTimeExtensions::FromUnixTimestamp(int64_t milliseconds) {
    if (milliseconds <= 0) return MinValue();
    return DateTime{std::chrono::milliseconds{milliseconds}};
}

DateTime DateTimeExtensions::UtcNow() {
    if (NowSource()) return NowSource()();
    return time_point_cast<std::chrono::milliseconds>(system_clock::now());
}

void DateTimeExtensions::SetUtcNowSource(std::function<DateTime()> source) {
    NowSource() = std::move(source);
}

std::string DateTimeExtensions::ToGeneralString(DateTime value) {
    // floor rounds towards the past, which matters before 1970, where the count is negative. One
    // millisecond before the epoch gives 1969-12-31 23:59:59; truncation would pick the following
    // day.
    auto dayPoint = floor<days>(value);
    year_month_day ymd{dayPoint};
    hh_mm_ss time{floor<seconds>(value - dayPoint)};
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", unsigned(ymd.month()), unsigned(ymd.day()),
                       int(ymd.year()), time.hours().count(), time.minutes().count(), time.seconds().count());
}

std::string DateTimeExtensions::ToLongDateString(DateTime value) {
    year_month_day ymd{floor<days>(value)};
    return fmt::format("{:02} {} {:04}", unsigned(ymd.day()), kMonths[unsigned(ymd.month()) - 1],
                       int(ymd.year()));
}

std::optional<DateTime> DateTimeExtensions::ParseDate(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // ISO form: yyyy-MM-dd
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        // Text with this layout is committed to the ISO form; if a part is not a number, the long
        // form is not tried.
        auto y = ReadNumber(text.substr(0, 4)), m = ReadNumber(text.substr(5, 2)),
             d = ReadNumber(text.substr(8, 2));
        if (y && m && d) return MakeDate(*y, *m, *d);
        return std::nullopt;
    }
    // Long form: d[d] MonthName yyyy
    size_t first = text.find(' ');
    if (first == std::string_view::npos) return std::nullopt;
    size_t second = text.find(' ', first + 1);
    // Exactly two spaces are allowed, so doubled spaces or a fourth word are rejected. For "7
    // March 2026" they are at 1 and 7, which yields "7", "March" and "2026".
    if (second == std::string_view::npos || text.find(' ', second + 1) != std::string_view::npos)
        return std::nullopt;
    auto d = ReadNumber(text.substr(0, first));
    auto y = ReadNumber(text.substr(second + 1));
    std::string_view monthName = text.substr(first + 1, second - first - 1);
    int m = 0;
    // Only full month names match, in any letter case. m stays 0 for anything else, "Mar"
    // included, and is rejected below.
    for (size_t i = 0; i < kMonths.size(); ++i)
        if (SameLetters(monthName, kMonths[i])) m = static_cast<int>(i) + 1;
    if (!d || !y || m == 0) return std::nullopt;
    return MakeDate(*y, m, *d);
}

}  // namespace KestroUtils
