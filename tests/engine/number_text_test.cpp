// The unit-grouped text of a size, for every length of number the
// displays can meet, and the checked arithmetic sizes are made with.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/number_text.h"

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(NumberText, CheckedArithmeticHoldsTheBoundItPassed) {
    struct Case {
        CheckedInt got;
        std::int64_t value;
        bool saturated;
    };
    const CheckedInt high = CheckedMul({kMax}, 2);
    const Case cases[] = {
        {CheckedAdd({kMax - 1}, 1), kMax, false},
        {CheckedAdd({kMax}, 1), kMax, true},
        {CheckedAdd({kMin}, -1), kMin, true},
        {CheckedMul({-3037000500}, 3037000500), kMin, true},
        {CheckedMul({3037000499}, 3037000499), 9223372030926249001, false},
        {high, kMax, true},
        {CheckedAdd(high, -5), kMax, true}, // a bound is not a number to add to
        {CheckedMul(high, -1), kMin, true},
        {CheckedMul(high, 0), 0, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].got.value, cases[i].value) << "case " << i;
        EXPECT_EQ(cases[i].got.saturated, cases[i].saturated) << "case " << i;
    }
}

struct UnitCase {
    const char* digits;
    const char* units;
};

// In call order: the empty text of a number too long for the display
// comes after the longest text, whose characters must not show through.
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

} // namespace
