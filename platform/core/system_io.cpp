// Each call is written once per system, side by side, so that a reader
// sees what the two do differently. Without the console calls, a Windows
// console prints "[K" after every redraw of a progress line; without the
// file ids, "2> same.txt" and "same.txt" would pass for two files. A file
// is known by its identity, not its name. std::random_device is not used
// for the random source: which source it reads is the library's choice
// (older MinGW runtimes gave a fixed sequence).
#include "platform/core/system_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#ifdef _WIN32
#include <cstring>

#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/core/text_utf16.h"
#include "platform/core/windows_api.h"
// bcrypt.h needs the types of windows.h.
#include <bcrypt.h>
#else
#include <csignal>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

namespace {

using Identity = FILE_ID_INFO;

// False for anything that is not a file on a disk (a console, NUL, a
// pipe). The file's id needs no access right of the handle, which a
// redirection opened for writing alone may lack.
bool IdentityOf(HANDLE handle, Identity& identity) {
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandleEx(handle, FileIdInfo, &identity, sizeof identity);
}

bool IdentityOf(int fd, Identity& identity) {
    return IdentityOf(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), identity);
}

bool IdentityOf(const char* path, Identity& identity) {
    // No access asked: the file is only looked at, whoever holds it.
    const HANDLE handle =
        CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = IdentityOf(handle, identity);
    CloseHandle(handle);
    return known;
}

// A volume serial of 0 is one not told (wine gives none for a handle it
// inherited from a POSIX descriptor); the file's id still tells.
bool Same(const Identity& a, const Identity& b) {
    return (a.VolumeSerialNumber == 0 || b.VolumeSerialNumber == 0 ||
            a.VolumeSerialNumber == b.VolumeSerialNumber) &&
           std::memcmp(&a.FileId, &b.FileId, sizeof a.FileId) == 0;
}

} // namespace

int BinaryStandardInput() {
    _setmode(_fileno(stdin), _O_BINARY);
    return _fileno(stdin);
}

int BinaryStandardOutput() {
    // Started without a standard output handle, the runtime gives stdout
    // no descriptor (_fileno says -2), or one with no handle behind it.
    const int fd = _fileno(stdout);
    if (fd < 0 || _get_osfhandle(fd) < 0)
        return -1;
    _setmode(fd, _O_BINARY);
    return fd;
}

bool MakePipe(int fds[2], std::size_t capacity) {
    return _pipe(fds, unsigned(std::min<std::size_t>(capacity, INT_MAX)), _O_BINARY) == 0;
}

bool IsTerminal(int fd) {
    // _isatty is true for every character device, NUL among them; only a
    // console answers GetConsoleMode.
    DWORD mode = 0;
    return GetConsoleMode(HANDLE(_get_osfhandle(fd)), &mode) != 0;
}

bool IsRegularFile(int fd) {
    struct _stat64 status;
    return _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}

bool StandardErrorTakesEscapes() {
    static const bool enabled = [] {
        HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
        DWORD mode = 0;
        if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
            return false;
        return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
               SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }();
    return enabled;
}

namespace {

int ConsoleColumns(DWORD standardHandle) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(standardHandle), &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

} // namespace

int StandardErrorColumns() {
    return ConsoleColumns(STD_ERROR_HANDLE);
}

int StandardOutputColumns() {
    return ConsoleColumns(STD_OUTPUT_HANDLE);
}

bool FillFromRandomSource(void* data, std::size_t count) {
    return BCryptGenRandom(nullptr, static_cast<PUCHAR>(data), ULONG(count),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}

std::size_t PathLength(std::string_view path) {
    return Utf16(path).size();
}

std::size_t LongestPath() {
    return 32767;
}

const char* PathUnits() {
    return "characters";
}

bool ConsoleIsOwn() {
    DWORD processes[2];
    DWORD mode = 0;
    return GetConsoleProcessList(processes, 2) == 1 &&
           GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

void WaitForKey() {
    if (!ConsoleIsOwn())
        return;
    // A key pressed before the question is not its answer.
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    _getwch();
}

void SettleProcess() {}

#else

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

#endif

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
