// Decimal text with "," between groups of three digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "1,234,567" for 1234567, "999" for 999, "0" for 0 and for any negative
// value. The text lives in a static buffer owned by this function and is
// valid until the next call; not for use from two threads at once.
const char* FormatDigitGroups(std::int64_t value);

// Room for any text FormatDigitGroups makes, its terminating zero included.
constexpr std::size_t kDigitGroupsChars = 32;

// The same text written into the caller's buffer, which it returns: safe
// from any thread, for a thread that is not the dialog's own.
const char* FormatDigitGroups(std::int64_t value, char (&buffer)[kDigitGroupsChars]);

// The same grouping in a string of its own, safe from any thread, and
// with the sign kept: "-9,223,372,036,854,775,808" for INT64_MIN. For
// messages, where a negative bound means what it says.
std::string DigitGroups(std::int64_t value);
