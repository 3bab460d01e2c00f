// On POSIX every lock here is flock, the run's own: it belongs to the open
// file, so a duplicate of a handed descriptor holds it past the run's
// close, and a second open of the same file meets it. On Windows the lock
// is the share mode given at the open; a handle opened by someone else
// cannot take one afterwards.
#include "platform/core/run_files.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdlib.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

bool WaitsForReader(const char*) {
    return false;
}

bool LockHandedOutput(int, int* holder) {
    *holder = -1;
    return true;
}

void ReleaseHandedOutput(int) {}

int OpenCheckedInput(const char* path) {
    int fd = -1;
    const errno_t failure = _sopen_s(&fd, path, _O_RDONLY | _O_BINARY, _SH_DENYWR, 0);
    if (failure == 0)
        return fd;
    constexpr unsigned long kSharingViolation = 32; // ERROR_SHARING_VIOLATION
    errno = failure == EACCES && _doserrno == kSharingViolation ? EBUSY : failure;
    return -1;
}

int TestCheckedInput(int) {
    return 0;
}

#else

namespace {
bool IsRegular(int fd) {
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// flock without waiting; false only when another holds a lock that
// conflicts (a file system without locks lets everything through).
bool TakeLock(int fd, int operation) {
    int result;
    do {
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0 && errno == EWOULDBLOCK) {
        errno = EBUSY;
        return false;
    }
    return true;
}
} // namespace

bool WaitsForReader(const char* path) {
    struct stat status;
    return path && ::stat(path, &status) == 0 && S_ISFIFO(status.st_mode);
}

bool LockHandedOutput(int fd, int* holder) {
    *holder = -1;
    if (!IsRegular(fd))
        return true;
    const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (duplicate < 0)
        return true; // no lock to hold, as on a file system without locks
    if (!TakeLock(duplicate, LOCK_EX)) {
        ::close(duplicate);
        errno = EBUSY;
        return false;
    }
    *holder = duplicate;
    return true;
}

void ReleaseHandedOutput(int holder) {
    if (holder < 0)
        return;
    // Unlocked before the close: a shell may hold the same open file
    // (exec 3>file), and the lock would otherwise stay with it.
    ::flock(holder, LOCK_UN);
    ::close(holder);
}

int OpenCheckedInput(const char* path) {
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 || !IsRegular(fd) || TakeLock(fd, LOCK_SH))
        return fd;
    ::close(fd);
    errno = EBUSY;
    return -1;
}

int TestCheckedInput(int fd) {
    if (!IsRegular(fd))
        return 0;
    // Given back at once: a lock of the caller's stays with whoever
    // shares this open file after the check has ended.
    if (!TakeLock(fd, LOCK_SH))
        return -1;
    ::flock(fd, LOCK_UN);
    return 0;
}

#endif

} // namespace platform
