// Digit grouping is called for every progress step and every size display,
// so it builds the text right to left in a small scratch area instead of
// allocating. The dialog's figure is a size, where a negative value has no
// meaning and reads "0"; the string form keeps the sign for messages.
#include "engine/digit_groups.h"

namespace {

char g_text[kDigitGroupsChars];

// Writes the grouped text of value, with a leading "-" when negative, and
// a terminating zero so that it ends at end[-1]; returns its first
// character. 20 digits, 6 separators, a sign and the zero fit in 32.
char* GroupBackwards(std::int64_t value, char* end) {
    char* p = end;
    *--p = '\0';
    const bool negative = value < 0;
    std::uint64_t v = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    int digits = 0;
    do {
        if (digits != 0 && digits % 3 == 0)
            *--p = ',';
        *--p = char('0' + v % 10);
        v /= 10;
        ++digits;
    } while (v != 0);
    if (negative)
        *--p = '-';
    return p;
}

} // namespace

const char* FormatDigitGroups(std::int64_t value, char (&buffer)[kDigitGroupsChars]) {
    char scratch[kDigitGroupsChars];
    const char* p = GroupBackwards(value < 0 ? 0 : value, scratch + sizeof scratch);
    // Moved to the front, so the text starts at buffer[0].
    char* out = buffer;
    while ((*out++ = *p++) != '\0') {
    }
    return buffer;
}

const char* FormatDigitGroups(std::int64_t value) {
    return FormatDigitGroups(value, g_text);
}

std::string DigitGroups(std::int64_t value) {
    char scratch[32];
    return GroupBackwards(value, scratch + sizeof scratch);
}
