// POSIX stand-ins for the C runtime's descriptor calls. Only the flag bits
// the program uses are translated; anything else is refused so that a
// wrong flag cannot silently mean something different here. On Windows the
// runtime's own calls are used, with the write observer put in front.
#include "platform/core/crt.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#ifdef _WIN32
int ObservedWrite(int fd, const void* data, unsigned int count) {
    const int result = (_write)(fd, data, count);
    if (WriteObserver observer = g_writeObserver.load()) {
        const int saved = errno;
        observer(fd, count, result);
        errno = saved;
    }
    return result;
}
#endif

int SaturatingAtoi(const char* text) {
    return int(ParseDecimal(text, INT_MIN, INT_MAX));
}

} // namespace platform

#ifndef _WIN32
int _open(const char* path, int flags, int permission) {
    constexpr int known = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY;
    if (!path || (flags & ~known) != 0 || (permission & ~(_S_IREAD | _S_IWRITE)) != 0) {
        errno = EINVAL;
        return -1;
    }
    int posixFlags = (flags & _O_WRONLY) ? O_WRONLY : O_RDONLY;
    if (flags & _O_CREAT)
        posixFlags |= O_CREAT;
    if (flags & _O_TRUNC)
        posixFlags |= O_TRUNC;
    posixFlags |= O_CLOEXEC;
    // Read and write for the owner and, as files made by other programs
    // are, for whoever the user's umask lets read them.
    mode_t mode = 0;
    if (permission & _S_IREAD)
        mode |= S_IRUSR | S_IRGRP | S_IROTH;
    if (permission & _S_IWRITE)
        mode |= S_IWUSR | S_IWGRP | S_IWOTH;
    int fd;
    do {
        fd = ::open(path, posixFlags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int _write(int fd, const void* data, unsigned int count) {
    // The runtime's contract is an int result, so one call writes at most
    // INT_MAX bytes; callers loop over short writes anyway.
    if (count > unsigned(INT_MAX))
        count = unsigned(INT_MAX);
    ssize_t written;
    do {
        written = ::write(fd, data, count);
    } while (written < 0 && errno == EINTR);
    const int result = int(written);
    if (platform::WriteObserver observer = g_writeObserver.load()) {
        const int saved = errno;
        observer(fd, count, result);
        errno = saved;
    }
    return result;
}

int _close(int fd) {
    return ::close(fd);
}

int _commit(int fd) {
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result < 0 && errno == EINTR);
    return result;
}

std::int64_t _time64(std::int64_t* out) {
    const std::int64_t now = std::int64_t(std::time(nullptr));
    if (out)
        *out = now;
    return now;
}

char* _i64toa(std::int64_t value, char* text, int radix) {
    if (radix < 2 || radix > 36) {
        text[0] = '\0';
        return text;
    }
    char digits[66];
    int n = 0;
    const bool negative = value < 0 && radix == 10;
    std::uint64_t v = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    do {
        const int d = int(v % unsigned(radix));
        digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        v /= unsigned(radix);
    } while (v != 0);
    char* p = text;
    if (negative)
        *p++ = '-';
    while (n > 0)
        *p++ = digits[--n];
    *p = '\0';
    return text;
}

std::int64_t _atoi64(const char* text) {
    return ParseDecimal(text, INT64_MIN, INT64_MAX);
}
#endif
