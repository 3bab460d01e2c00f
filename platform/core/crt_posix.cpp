// The C runtime's descriptor calls on POSIX: the system calls, with EINTR
// retried where a call may be cut short by a signal.
#include "platform/core/crt.h"

#include <cerrno>
#include <climits>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/crt_private.h"

namespace platform {

const int kNewFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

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
