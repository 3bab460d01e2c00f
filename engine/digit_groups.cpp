// Digit grouping is called for every progress step and every size display,
// so it builds the text right to left in its own static buffer instead of
// allocating; a negative value has no meaning as a size and reads "0".
#include "engine/digit_groups.h"

namespace {
char g_text[256];
} // namespace

const char* FormatDigitGroups(std::int64_t value) {
    if (value <= 0) {
        g_text[0] = '0';
        g_text[1] = '\0';
        return g_text;
    }
    // 19 digits and 6 separators at most; build backwards from the end of a
    // scratch area, then move to the front so the text starts at g_text[0].
    char scratch[32];
    char* p = scratch + sizeof scratch;
    *--p = '\0';
    std::uint64_t v = std::uint64_t(value);
    int digits = 0;
    while (v != 0) {
        if (digits != 0 && digits % 3 == 0)
            *--p = ',';
        *--p = char('0' + v % 10);
        v /= 10;
        ++digits;
    }
    char* out = g_text;
    while ((*out++ = *p++) != '\0') {
    }
    return g_text;
}
