// A run's file on Windows. The lock is the share mode given at the open; a
// handle opened by someone else cannot take one afterwards. The share mode
// does not tell two processes that hold one open file apart (a shell's
// "( run - & run - ) > file": both inherited its standard output), so a
// handed descriptor is locked once more, by the process: a byte range
// lock, which belongs to the process and the handle's file object.
#include "platform/core/run_files.h"

#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/core/crt_private.h"
#include "platform/core/file_errors.h"
#include "platform/core/windows_api.h"

namespace platform {

int OpenRunOutput(const char* path, const std::atomic<std::int32_t>*) {
    // A console is no output for a run's bytes; the system would open it.
    if (!path || NamesConsole(path))
        return FailWithSystemError({EINVAL, ERROR_INVALID_NAME});
    // Denying others the right to write is the lock: a second run's open
    // fails before it can empty the file. The file is emptied only once
    // this open holds it.
    int fd = -1;
    const errno_t failure =
        _sopen_s(&fd, path, _O_WRONLY | _O_CREAT | _O_BINARY, _SH_DENYWR, kNewFileMode);
    if (failure != 0) {
        const unsigned long code = _doserrno;
        if (failure == EACCES && code == ERROR_SHARING_VIOLATION)
            return FailWithSystemError({EBUSY, code});
        // Windows refuses to open a folder as it refuses a file it may not
        // write; the runtime's errno says the latter.
        const DWORD attributes = GetFileAttributesA(path);
        if (failure == EACCES && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return FailWithSystemError({EISDIR, code});
        return FailWithSystemError({failure, code});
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
            return FailWithSystemError({cut, code});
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

} // namespace platform
