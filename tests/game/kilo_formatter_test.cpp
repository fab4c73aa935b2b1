/*
 * Compares formatted amounts with exact strings. Amounts under 1,000 stay as they are, four-digit
 * ones get a point after the thousands, and from 10,000 a suffix follows at most one decimal,
 * which is cut: 999,999 gives 999.9K, not 1M.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "game/ui/kilo_formatter.h"

namespace {

using Game::Scripts::Helpers::Extensions::KiloFormatter;

struct Case {
    int64_t num;
    const char* text;
};

TEST(KiloFormatterTest, ShortFormsAreCutNeverRoundedUp) {
    const Case cases[] = {
        {0, "0"},          {999, "999"},      {1234, "1.234"},       {9999, "9.999"},
        {10000, "10K"},    {12345, "12.3K"},  {999999, "999.9K"},    {1000000, "1M"},
        {1550000, "1.5M"}, {1999999, "1.9M"}, {-5000, "-5.000"},     {-9999, "-9.999"},
        {-10000, "-10K"},  {-15000, "-15K"},  {999999999, "999.9M"}, {2147483647, "2.1B"},
    };
    for (const Case& c : cases) {
        // Amounts that fit go through the 32-bit overload as well, and both overloads must agree.
        if (c.num >= INT32_MIN && c.num <= INT32_MAX) {
            EXPECT_EQ(KiloFormatter::KiloFormat(int32_t(c.num)), c.text) << c.num << " as int";
        }
        EXPECT_EQ(KiloFormatter::KiloFormat(c.num), c.text) << c.num << " as long";
    }
}

TEST(KiloFormatterTest, TrillionsOnlyFor64BitAmountsAndTheExtremesFormat) {
    EXPECT_EQ(KiloFormatter::KiloFormat(int64_t(1000000000000)), "1T");
    EXPECT_EQ(KiloFormatter::KiloFormat(int64_t(999999999999)), "999.9B");
    // The lowest values have no positive counterpart in their own type, so simply flipping the
    // sign would overflow.
    EXPECT_EQ(KiloFormatter::KiloFormat(std::numeric_limits<int32_t>::min()), "-2.1B");
    EXPECT_EQ(KiloFormatter::KiloFormat(std::numeric_limits<int64_t>::max()), "9223372T");
    EXPECT_EQ(KiloFormatter::KiloFormat(std::numeric_limits<int64_t>::min()), "-9223372T");
}

}  // namespace
