// The C runtime's descriptor calls on POSIX: the system calls, with EINTR
// retried where a call may be cut short by a signal.
#include "platform/core/crt.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/mman.h>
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

void* AllocateLargeBlock(std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // A fresh block of 100,000,000 bytes in small pages costs some 24,000
    // page faults when it is first filled, and the kernel walks as many
    // page entries again when it copies the block into the file. Large
    // pages cut both by a factor of 512. Rounding the length up to whole
    // large pages keeps the last one from falling back to small pages.
    constexpr std::size_t kLargePage = std::size_t(2) << 20;
    void* block = nullptr;
    const std::size_t rounded = (size + kLargePage - 1) / kLargePage * kLargePage;
    if (posix_memalign(&block, kLargePage, rounded) != 0)
        return nullptr;
    madvise(block, rounded, MADV_HUGEPAGE); // advice only: no large pages is no failure
    return block;
#else
    return std::malloc(size);
#endif
}

} // namespace platform
