// The C runtime's descriptor calls on each system, side by side: on
// Windows the runtime's own (its write excepted, below), on POSIX the
// system calls with EINTR retried. The number conversions are written once
// for both, so that a field's text gives the same number everywhere.
#include "platform/core/crt.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/core/file_errors.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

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

namespace {
int SystemWrite(int fd, const void* data, unsigned int count);

// The open flags of mode, in the system's own bits.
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
} // namespace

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
    case ERROR_PIPE_NOT_CONNECTED:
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
            _close(fd);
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

namespace {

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

} // namespace

int Open(const char* path, OpenMode mode) {
    const int flags = _O_BINARY | FlagsOf(mode, _O_RDONLY, _O_WRONLY, _O_CREAT, _O_TRUNC);
    int fd = -1;
    const errno_t failure = _sopen_s(&fd, path, flags, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (failure != 0) {
        errno = failure;
        return -1;
    }
    return fd;
}

int Read(int fd, void* data, std::size_t count) {
    return _read(fd, data, unsigned(count > std::size_t(INT_MAX) ? INT_MAX : count));
}

int Close(int fd) {
    return _close(fd);
}

int Commit(int fd) {
    return _commit(fd);
}

std::int64_t Time64(std::int64_t* out) {
    const std::int64_t now = _time64(nullptr);
    if (out)
        *out = now;
    return now;
}
#endif

} // namespace platform

#ifndef _WIN32
namespace platform {

namespace {
// Read and write for the owner and, as files made by other programs are,
// for whoever the user's umask lets read them.
constexpr mode_t kNewFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

int SystemWrite(int fd, const void* data, unsigned int count) {
    // The runtime's contract is an int result, so one call writes at most
    // INT_MAX bytes; callers loop over short writes anyway.
    if (count > unsigned(INT_MAX))
        count = unsigned(INT_MAX);
    ssize_t written;
    do {
        written = ::write(fd, data, count);
    } while (written < 0 && errno == EINTR);
    return int(written);
}
} // namespace

int Open(const char* path, OpenMode mode) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    const int flags = O_CLOEXEC | FlagsOf(mode, O_RDONLY, O_WRONLY, O_CREAT, O_TRUNC);
    int fd;
    do {
        fd = ::open(path, flags, kNewFileMode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int OpenRunOutput(const char* path, const std::atomic<std::int32_t>* giveUp) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    // Without O_NONBLOCK the open of a FIFO would wait for a reader where
    // no stop request can reach it; with it, a FIFO with no reader fails
    // at once (ENXIO) and is tried again while no one gives up. Nothing
    // is emptied by the open itself: a file is locked first.
    int fd;
    for (;;) {
        fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, kNewFileMode);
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

int Read(int fd, void* data, std::size_t count) {
    return int(::read(fd, data, count > std::size_t(INT_MAX) ? std::size_t(INT_MAX) : count));
}

int Close(int fd) {
    return ::close(fd);
}

int Commit(int fd) {
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result < 0 && errno == EINTR);
    return result;
}

std::int64_t Time64(std::int64_t* out) {
    const std::int64_t now = std::int64_t(std::time(nullptr));
    if (out)
        *out = now;
    return now;
}

} // namespace platform
#endif
