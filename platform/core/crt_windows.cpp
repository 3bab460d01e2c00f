// The C runtime's descriptor calls on Windows: the runtime's own, its
// write excepted (below). Every descriptor is opened in binary mode, so
// that no line ends are translated.
#include "platform/core/crt.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include "platform/core/crt_private.h"
#include "platform/core/file_errors.h"
#include "platform/core/windows_api.h"

namespace platform {

const int kNewFileMode = _S_IREAD | _S_IWRITE;

namespace {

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
        return FailWithSystemError({EBADF, ERROR_INVALID_HANDLE});
    if (count > unsigned(INT_MAX))
        count = unsigned(INT_MAX);
    DWORD written = 0;
    if (!WriteFile(HANDLE(handle), data, count, &written, nullptr)) {
        const DWORD code = GetLastError();
        return FailWithSystemError({ErrnoOfWrite(code), code});
    }
    return int(written);
}

int Open(const char* path, OpenMode mode) {
    const int flags = _O_BINARY | FlagsOf(mode, _O_RDONLY, _O_WRONLY, _O_CREAT, _O_TRUNC);
    int fd = -1;
    const errno_t failure = _sopen_s(&fd, path, flags, _SH_DENYNO, kNewFileMode);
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

void* AllocateLargeBlock(std::size_t size) {
    return std::malloc(size);
}

} // namespace platform
