// The sizes of a job and the unit-grouped text that shows them: exact
// values, the bare bounds where a product leaves the 64-bit range, and the
// grouping of every length of number the displays can meet.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/number_text.h"

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct UnitCase {
    const char* digits;
    const char* units;
};

TEST(NumberText, UnitGroups) {
    const UnitCase cases[] = {
        {"0", "000"},
        {"7", "007"},
        {"999", "999"},
        {"1,000", "001K 000"},
        {"12,345", "012K 345"},
        {"256,000,000", "256M 000K 000"},
        {"1,234,567,890", "001G 234M 567K 890"},
        {"1,000,000,000,000", "001T 000G 000M 000K 000"},
        {"999,999,999,999,999", "999T 999G 999M 999K 999"},
        {"1,000,000,000,000,000", ""}, // five commas: no room in the display
        {"9,223,372,036,854,775,807", ""},
    };
    for (const UnitCase& c : cases)
        EXPECT_EQ(std::string(FormatUnitGroups(c.digits)), c.units) << c.digits;
}

TEST(NumberText, UnitGroupsReuseOneBuffer) {
    const char* first = FormatUnitGroups("1,000");
    const char* second = FormatUnitGroups("1,000,000,000,000,000");
    EXPECT_EQ(first, second);
    EXPECT_EQ(second[0], '\0');
}

enum class Formula { TextSize, CsvRecordLength, CsvSize };

struct SizeCase {
    const char* name;
    Formula formula;
    std::int64_t a;
    std::int64_t b;
    std::int64_t expected;
};

TEST(NumberText, Sizes) {
    const SizeCase cases[] = {
        {"text default", Formula::TextSize, 1000000, 254, 256000000},
        {"text empty length", Formula::TextSize, 1000000, 0, 2000000},
        {"text negative count", Formula::TextSize, -5, 254, -1280},
        {"text 10^16", Formula::TextSize, 9999999999, 999998, 9999999999000000},
        {"text overflow", Formula::TextSize, 9999999999, 9999999999, kMax},
        {"text negative overflow", Formula::TextSize, -9999999999, 9999999999, kMin},
        {"text length at bound", Formula::TextSize, 1, kMax, kMax},
        {"csv reclen default", Formula::CsvRecordLength, 8, 32, 287},
        {"csv reclen no fields", Formula::CsvRecordLength, 8, 0, -1},
        {"csv reclen empty fields", Formula::CsvRecordLength, 0, 32, 31},
        {"csv reclen saturated stays", Formula::CsvRecordLength, kMax, 2, kMax},
        {"csv size default", Formula::CsvSize, 287, 1000000, 289000000},
        {"csv size overflow", Formula::CsvSize, 549755813631, 2147483647, kMax},
        {"csv size negative overflow", Formula::CsvSize, 549755813631, -2147483648, kMin},
    };
    for (const SizeCase& c : cases) {
        const std::int64_t got = c.formula == Formula::TextSize          ? TextDataSize(c.a, c.b)
                                 : c.formula == Formula::CsvRecordLength ? CsvRecordLength(c.a, c.b)
                                                                         : CsvDataSize(c.a, c.b);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

} // namespace
