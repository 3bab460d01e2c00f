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

#include "platform/core/file_errors.h"

#ifdef _WIN32
#include <share.h>

#include "platform/core/windows_api.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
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
namespace {

// Fails with errno error and the system's code, kept for LastSystemError.
int Failed(int error, unsigned long code) {
    KeepSystemError({error, code});
    errno = error;
    return -1;
}

// errno for a failed WriteFile, as the runtime's _write would set it, but
// for a full disk always ENOSPC.
int ErrnoOfWrite(DWORD code) {
    switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_QUOTA_EXCEEDED:
        return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

} // namespace

int OpenRunOutput(const char* path, const std::atomic<std::int32_t>*) {
    // A console is no output for a run's bytes; the system would open it.
    if (!path || NamesConsole(path))
        return Failed(EINVAL, ERROR_INVALID_NAME);
    // Denying others the right to write is the lock: a second run's open
    // fails before it can empty the file. The file is emptied only once
    // this open holds it.
    int fd = -1;
    const errno_t failure =
        _sopen_s(&fd, path, _O_WRONLY | _O_CREAT | _O_BINARY, _SH_DENYWR, _S_IREAD | _S_IWRITE);
    if (failure != 0) {
        const unsigned long code = _doserrno;
        if (failure == EACCES && code == ERROR_SHARING_VIOLATION)
            return Failed(EBUSY, code);
        // Windows refuses to open a folder as it refuses a file it may not
        // write; the runtime's errno says the latter.
        const DWORD attributes = GetFileAttributesA(path);
        if (failure == EACCES && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return Failed(EISDIR, code);
        return Failed(failure, code);
    }
    // A file that holds nothing is left alone: emptying it again would
    // only cost the file system work at the close.
    struct _stat64 status;
    if (_fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG &&
        status.st_size != 0) {
        const errno_t cut = _chsize_s(fd, 0);
        if (cut != 0) {
            const unsigned long code = _doserrno;
            (_close)(fd);
            return Failed(cut, code);
        }
    }
    return fd;
}

std::int64_t FileLength(int fd) {
    struct _stat64 status;
    if (_fstat64(fd, &status) != 0)
        return -1;
    if ((status.st_mode & _S_IFMT) != _S_IFREG) {
        errno = ESPIPE;
        return -1;
    }
    return status.st_size;
}

int SetFileLength(int fd, std::int64_t size) {
    const errno_t failure = _chsize_s(fd, size);
    if (failure == 0)
        return 0;
    errno = failure;
    return -1;
}

// The runtime's _write is not used: when the system writes fewer bytes
// than asked (a disk that fills up), it returns -1 with the errno of
// whatever error came last (wine's: EINVAL), and the bytes that did reach
// the file go uncounted. WriteFile says how many it wrote; the rest is
// asked for again, and then the full disk fails the write as such. Every
// descriptor written here is in binary mode, so no line ends are to be
// translated.
int SystemWrite(int fd, const void* data, unsigned int count) {
    const intptr_t handle = _get_osfhandle(fd);
    if (handle == -1)
        return Failed(EBADF, ERROR_INVALID_HANDLE);
    if (count > unsigned(INT_MAX))
        count = unsigned(INT_MAX);
    DWORD written = 0;
    if (!WriteFile(HANDLE(handle), data, count, &written, nullptr)) {
        const DWORD code = GetLastError();
        return Failed(ErrnoOfWrite(code), code);
    }
    return int(written);
}

int ObservedWrite(int fd, const void* data, unsigned int count) {
    const int result = SystemWrite(fd, data, count);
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
namespace {
// Read and write for the owner and, as files made by other programs are,
// for whoever the user's umask lets read them.
mode_t ModeOf(int permission) {
    mode_t mode = 0;
    if (permission & _S_IREAD)
        mode |= S_IRUSR | S_IRGRP | S_IROTH;
    if (permission & _S_IWRITE)
        mode |= S_IWUSR | S_IWGRP | S_IWOTH;
    return mode;
}
} // namespace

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
    const mode_t mode = ModeOf(permission);
    int fd;
    do {
        fd = ::open(path, posixFlags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

namespace platform {

int OpenRunOutput(const char* path, const std::atomic<std::int32_t>* giveUp) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    // Without O_NONBLOCK the open of a FIFO would wait for a reader where
    // no stop request can reach it; with it, a FIFO with no reader fails
    // at once (ENXIO) and is tried again while no one gives up. Nothing
    // is emptied by the open itself: a file is locked first.
    const mode_t mode = ModeOf(_S_IREAD | _S_IWRITE);
    int fd;
    for (;;) {
        fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, mode);
        if (fd >= 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != ENXIO)
            return -1;
        // ENXIO also comes from a device file with no device behind it.
        struct stat status;
        if (::stat(path, &status) != 0 || !S_ISFIFO(status.st_mode)) {
            errno = ENXIO;
            return -1;
        }
        if (giveUp && giveUp->load() != 0) {
            errno = EINTR;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Writes block again, as they would have on a descriptor opened plainly.
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat status;
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 || ::fstat(fd, &status) != 0) {
        const int failure = errno;
        ::close(fd);
        errno = failure;
        return -1;
    }
    // Only a regular file is locked and emptied: a device or a FIFO has
    // nothing to empty, and /dev/null takes any number of writers.
    if (!S_ISREG(status.st_mode))
        return fd;
    // A file system without locks still takes the file, unlocked.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        errno = EBUSY;
        return -1;
    }
    // Only a file that holds bytes is emptied. On ext4 a cut to zero marks
    // the file for its replace-by-truncate safeguard, so that its close
    // starts writing back everything the run wrote: a new file, or one the
    // dialog's check open has just emptied, must not pay for that.
    // The size is the one after the lock: it is ours from then on.
    if ((::fstat(fd, &status) != 0 || status.st_size != 0) && ::ftruncate(fd, 0) != 0) {
        const int failure = errno;
        ::close(fd);
        errno = failure;
        return -1;
    }
    return fd;
}

std::int64_t FileLength(int fd) {
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return -1;
    if (!S_ISREG(status.st_mode)) {
        errno = ESPIPE;
        return -1;
    }
    return std::int64_t(status.st_size);
}

int SetFileLength(int fd, std::int64_t size) {
    int result;
    do {
        result = ::ftruncate(fd, off_t(size));
    } while (result != 0 && errno == EINTR);
    return result;
}

} // namespace platform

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
