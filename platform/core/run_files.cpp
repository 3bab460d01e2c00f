// On POSIX every lock here is flock, the run's own: it belongs to the open
// file, so a duplicate of a handed descriptor holds it past the run's
// close, and a second open of the same file meets it. On Windows the lock
// is the share mode given at the open; a handle opened by someone else
// cannot take one afterwards.
//
// Neither tells two processes that hold one open file apart (a shell's
// "( run - & run - ) > file": both inherited its standard output), so a
// handed descriptor is locked once more, by the process: a POSIX record
// lock, which belongs to the process and the file, and on Windows a byte
// range lock, which belongs to the process and the handle's file object.
#include "platform/core/run_files.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/core/windows_api.h"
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

namespace {
// The one byte locked: near the end of what a file can hold, where no
// data ever is, so that the lock keeps no reader or writer from the
// file's bytes (a byte range lock on Windows is kept by every read and
// write of another process).
OVERLAPPED LockedByte() {
    OVERLAPPED at = {};
    at.Offset = 0xFFFFFFFE;
    at.OffsetHigh = 0x7FFFFFFF;
    return at;
}
} // namespace

bool LockHandedOutput(int fd, int* holder) {
    *holder = -1;
    struct _stat64 status;
    if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG)
        return true;
    // Another process's open already meets the share mode of the one that
    // made this handle; a process that inherited the handle itself meets
    // this lock, which is the file object's and this process's.
    const HANDLE process = GetCurrentProcess();
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(process, HANDLE(_get_osfhandle(fd)), process, &duplicate, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return true; // no lock to hold, as on a file system without locks
    OVERLAPPED at = LockedByte();
    if (!LockFileEx(duplicate, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD code = GetLastError();
        CloseHandle(duplicate);
        if (code != ERROR_LOCK_VIOLATION)
            return true;
        errno = EBUSY;
        return false;
    }
    // Held as a descriptor, which is what the caller keeps.
    *holder = _open_osfhandle(intptr_t(duplicate), _O_RDONLY);
    if (*holder < 0) {
        at = LockedByte();
        UnlockFileEx(duplicate, 0, 1, 0, &at);
        CloseHandle(duplicate);
    }
    return true;
}

void ReleaseHandedOutput(int holder) {
    if (holder < 0)
        return;
    // Given back before the close: the system frees a closed handle's
    // locks only in its own time.
    OVERLAPPED at = LockedByte();
    UnlockFileEx(HANDLE(_get_osfhandle(holder)), 0, 1, 0, &at);
    _close(holder);
}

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

#endif

} // namespace platform
