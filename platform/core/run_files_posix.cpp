// A run's file on POSIX. Every lock here is flock, the run's own: it
// belongs to the open file, so a duplicate of a handed descriptor holds it
// past the run's close, and a second open of the same file meets it.
//
// flock does not tell two processes that hold one open file apart (a
// shell's "( run - & run - ) > file": both inherited its standard output),
// so a handed descriptor is locked once more, by the process: a POSIX
// record lock, which belongs to the process and the file.
#include "platform/core/run_files.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/core/crt_private.h"

namespace platform {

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

enum class RecordLock { Held, HeldByAnother, None };

// A POSIX record lock on the whole file, for writing, without waiting.
// None when the file system or the descriptor takes none.
RecordLock TakeRecordLock(int fd) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int result;
    do {
        result = ::fcntl(fd, F_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return RecordLock::Held;
    return errno == EACCES || errno == EAGAIN ? RecordLock::HeldByAnother : RecordLock::None;
}

void GiveBackRecordLock(int fd) {
    struct flock lock = {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(fd, F_SETLK, &lock);
}
} // namespace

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
    if (!TakeLock(fd, LOCK_EX)) {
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
    // The record lock first: a process that shares this open file holds
    // its flock too, and only the record lock is refused to it. Taking
    // the flock of an open file that another process holds changes
    // nothing, and a failure here gives nothing back, which would free it.
    // The record lock lasts until the run's close of fd, after its last
    // write: any close of the file in this process ends it.
    const RecordLock record = TakeRecordLock(duplicate);
    if (record == RecordLock::HeldByAnother) {
        ::close(duplicate);
        errno = EBUSY;
        return false;
    }
    bool locked = TakeLock(duplicate, LOCK_EX);
    // Where flock is itself a record lock (NFS and SMB emulate it so), the
    // run's own record lock stands in its way: tried again without it.
    if (!locked && record == RecordLock::Held) {
        GiveBackRecordLock(duplicate);
        locked = TakeLock(duplicate, LOCK_EX);
    }
    if (!locked) {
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
    // (exec 3>file), and the lock would otherwise stay with it. The close
    // gives back the record lock, if the run's own close has not.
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

} // namespace platform
