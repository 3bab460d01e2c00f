// What the C runtime layer does the same on every system: the write
// observer around each system's own write, the open flags of a mode, and
// the number conversions, written once so that a field's text gives the
// same number everywhere. Each system's descriptor calls are in a file of
// its own (crt_posix.cpp, crt_windows.cpp), chosen by the build.
#include "platform/core/crt.h"

#include <atomic>
#include <cerrno>
#include <climits>

#include "platform/core/crt_private.h"

namespace {
std::atomic<platform::WriteObserver> g_writeObserver{nullptr};

// Shared by both conversions: white space, sign, digits, clamped to [lo, hi].
std::int64_t ParseDecimal(const char* text, std::int64_t lo, std::int64_t hi) {
    if (!text)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate the magnitude in unsigned arithmetic and stop growing once
    // it passes the bound, so that no signed overflow can happen.
    const std::uint64_t limit = negative ? std::uint64_t(0) - std::uint64_t(lo) : std::uint64_t(hi);
    std::uint64_t magnitude = 0;
    bool saturated = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const std::uint64_t digit = std::uint64_t(*p - '0');
        if (saturated || magnitude > (limit - digit) / 10)
            saturated = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (saturated)
        magnitude = limit;
    return negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
}
} // namespace

namespace platform {

void SetWriteObserver(WriteObserver observer) {
    g_writeObserver.store(observer);
}

int FlagsOf(OpenMode mode, int readOnly, int writeOnly, int create, int truncate) {
    switch (mode) {
    case OpenMode::Read:
        break;
    case OpenMode::Write:
        return writeOnly;
    case OpenMode::Create:
        return writeOnly | create;
    case OpenMode::CreateEmpty:
        return writeOnly | create | truncate;
    }
    return readOnly;
}

int Write(int fd, const void* data, unsigned int count) {
    const int result = SystemWrite(fd, data, count);
    if (WriteObserver observer = g_writeObserver.load()) {
        const int saved = errno;
        observer(fd, count, result);
        errno = saved;
    }
    return result;
}

char* I64toa(std::int64_t value, char* text) {
    char digits[20];
    int n = 0;
    std::uint64_t v = value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    char* p = text;
    if (value < 0)
        *p++ = '-';
    while (n > 0)
        *p++ = digits[--n];
    *p = '\0';
    return text;
}

std::int64_t Atoi64(const char* text) {
    return ParseDecimal(text, INT64_MIN, INT64_MAX);
}

int SaturatingAtoi(const char* text) {
    return int(ParseDecimal(text, INT_MIN, INT_MAX));
}

} // namespace platform
