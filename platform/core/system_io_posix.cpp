// The system as a program meets it outside its windows, on POSIX. A file
// is known by its identity, its device and number, not by its name, so
// that "2> same.txt" and "same.txt" are one file. The random source is
// getrandom, not std::random_device, whose source is the library's choice.
#include "platform/core/system_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using Identity = struct stat;

bool IdentityOf(int fd, Identity& identity) {
    return ::fstat(fd, &identity) == 0 && S_ISREG(identity.st_mode);
}

bool IdentityOf(const char* path, Identity& identity) {
    return ::stat(path, &identity) == 0 && S_ISREG(identity.st_mode);
}

bool Same(const Identity& a, const Identity& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

int BinaryStandardInput() {
    return STDIN_FILENO;
}

int BinaryStandardOutput() {
    return STDOUT_FILENO;
}

bool MakePipe(int fds[2], std::size_t capacity) {
    if (::pipe(fds) != 0)
        return false;
#ifdef F_SETPIPE_SZ
    // Fewer, larger reads; a refusal (above the system's limit) costs only
    // speed.
    ::fcntl(fds[0], F_SETPIPE_SZ, int(std::min<std::size_t>(capacity, INT_MAX)));
#else
    (void)capacity;
#endif
    return true;
}

bool IsTerminal(int fd) {
    return ::isatty(fd) != 0;
}

bool IsRegularFile(int fd) {
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool StandardErrorTakesEscapes() {
    return true;
}

namespace {

int TerminalColumns(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

} // namespace

int StandardErrorColumns() {
    return TerminalColumns(STDERR_FILENO);
}

int StandardOutputColumns() {
    return TerminalColumns(STDOUT_FILENO);
}

bool FillFromRandomSource(void* data, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(data);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::getrandom(bytes + got, count - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += std::size_t(n);
    }
    return true;
}

std::size_t PathLength(std::string_view path) {
    return path.size();
}

std::size_t LongestPath() {
#ifdef PATH_MAX
    return PATH_MAX - 1;
#else
    return 4095;
#endif
}

const char* PathUnits() {
    return "bytes";
}

std::string DefaultOutputPath(const char* fileName) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        folder = "/tmp";
    return (folder / fileName).string();
}

bool ConsoleIsOwn() {
    return false;
}

void WaitForKey() {}

void SettleProcess() {
    // In order, so that each open takes the lowest free number: the one
    // that was closed.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int filler = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY));
        if (filler >= 0 && filler != fd) {
            ::dup2(filler, fd);
            ::close(filler);
        }
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

bool SameRegularFile(int fd, int other) {
    Identity first;
    Identity second;
    return IdentityOf(fd, first) && IdentityOf(other, second) && Same(first, second);
}

bool SameRegularFile(int fd, const char* path) {
    Identity first;
    Identity second;
    return IdentityOf(fd, first) && IdentityOf(path, second) && Same(first, second);
}

} // namespace platform
