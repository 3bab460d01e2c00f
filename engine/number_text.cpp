// The unit-grouped size text is built from the digit-grouped one, group by
// group, so that the two displays can never disagree about a number. Sizes
// saturate instead of wrapping, because a ten-digit count times a
// ten-digit length does not fit in 64 bits and a wrapped size would show
// as a plausible but false number.
#include "engine/number_text.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/core/crt.h"

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

CheckedInt Saturate(bool positive) {
    return {positive ? kMax : kMin, true};
}

} // namespace

// A value that has left the 64-bit range stays out of it: once saturated,
// later steps of the same formula keep the bound instead of adding to it.
CheckedInt CheckedAdd(CheckedInt a, std::int64_t b) {
    if (a.saturated)
        return a;
    if ((b > 0 && a.value > kMax - b) || (b < 0 && a.value < kMin - b))
        return Saturate(b > 0);
    return {a.value + b};
}

CheckedInt CheckedMul(CheckedInt a, std::int64_t b) {
    if (a.saturated)
        return b == 0 ? CheckedInt{0} : Saturate((a.value > 0) == (b > 0));
    const std::int64_t x = a.value;
    if (x == 0 || b == 0)
        return {0};
    bool overflow;
    if (x > 0)
        overflow = b > 0 ? x > kMax / b : b < kMin / x;
    else
        overflow = b > 0 ? x < kMin / b : b < kMax / x;
    if (overflow)
        return Saturate((x > 0) == (b > 0));
    return {x * b};
}

const char* FormatUnitGroups(const char* text) {
    static char buffer[256];
    buffer[0] = '\0';
    if (!text)
        return buffer;

    // The values of the first five groups, and the number of commas.
    int groups[5] = {};
    int commas = 0;
    for (const char* group = text; group; ++commas) {
        if (commas < 5)
            groups[commas] = platform::SaturatingAtoi(group);
        group = std::strchr(group, ',');
        if (group)
            ++group;
    }
    commas -= 1;
    if (commas >= 5)
        return buffer;

    static const char kUnits[] = " KMGT";
    std::size_t used = 0;
    for (int k = 0; k <= commas; ++k) {
        const int unit = commas - k; // 0 for the last group, which has none
        const std::size_t room = sizeof buffer - used;
        const int written =
            unit == 0 ? std::snprintf(buffer + used, room, "%03d", groups[k])
                      : std::snprintf(buffer + used, room, "%03d%c ", groups[k], kUnits[unit]);
        if (written < 0 || std::size_t(written) >= room)
            break; // cut short, still terminated
        used += std::size_t(written);
    }
    return buffer;
}
