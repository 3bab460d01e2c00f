// Number texts: the digit grouping of the bytes display and the runtime's
// 64-bit conversions that the program relies on.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "engine/digit_groups.h"
#include "platform/core/crt.h"

namespace {

// In call order: each text replaces the one before it whole, so a shorter
// text after a longer one (12 after 1,234,567; 0 after the largest) shows
// nothing of the longer one's tail.
TEST(FormatDigitGroups, GroupsOfThreeFromTheRight) {
    // Negative values, down to INT64_MIN, are expected to give "0" here, while DigitGroups below
    // keeps their sign.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {999999, "999,999"},
        {1234567, "1,234,567"},
        {12, "12"},
        {256000000, "256,000,000"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
        {-1, "0"},
        {INT64_MIN, "0"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_STREQ(FormatDigitGroups(value), text) << value;
}

// INT64_MIN has no positive counterpart in 64 bits, so a conversion that simply negated its input
// would fail on that case. In -1,000 the sign must not count as a digit when the commas are
// placed.
TEST(DigitGroups, KeepsTheSignInAStringOfItsOwn) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1234567, "1,234,567"},
        {-1, "-1"},
        {-1000, "-1,000"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(DigitGroups(value), text) << value;
}

TEST(RuntimeConversions, Atoi64SaturatesAndStopsAtTheFirstNonDigit) {
    // 9223372036854775808 is one more than INT64_MAX and must stay there instead of wrapping to a
    // negative number. The long run of zeros has more digits than INT64_MAX yet gives 1, so
    // overflow has to be judged by value and not by the count of digits.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"0", 0},
        {"  42", 42},
        {"\t+17x", 17},
        {"-256", -256},
        {"12 34", 12},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-99999999999999999999999", INT64_MIN},
        {"000000000000000000000000001", 1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(platform::Atoi64(text), value) << '"' << text << '"';
    EXPECT_EQ(platform::Atoi64(nullptr), 0);
}

TEST(RuntimeConversions, SaturatingAtoiClampsTo32Bits) {
    // 99999999999999 fits in 64 bits but not in 32. Keeping just its low 32 bits would give
    // 276447231, so the clamp has to come before the narrowing.
    const std::pair<const char*, int> cases[] = {
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999", INT_MAX},
        {" 255", 255},
        {"256abc", 256},
        {"", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(platform::SaturatingAtoi(text), value) << '"' << text << '"';
}

TEST(RuntimeConversions, I64toaGivesDecimalText) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {100, "100"},
        {-5, "-5"},
        {INT64_MAX, "9223372036854775807"},
        {INT64_MIN, "-9223372036854775808"},
    };
    for (const auto& [value, text] : cases) {
        // The longest text, that of INT64_MIN, takes 20 characters and a terminator. The buffer
        // starts uninitialised, so the comparison also depends on I64toa writing that terminator.
        char buffer[70];
        EXPECT_STREQ(platform::I64toa(value, buffer), text);
    }
}

} // namespace
