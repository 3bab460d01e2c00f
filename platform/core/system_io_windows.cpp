// The system as a program meets it outside its windows, on Windows. Without
// the console calls, a Windows console prints "[K" after every redraw of a
// progress line; without the file ids, "2> same.txt" and "same.txt" would
// pass for two files: a file is known by its identity, not its name. The
// random source is the system's own, not std::random_device, whose source
// is the library's choice (older MinGW runtimes gave a fixed sequence).
#include "platform/core/system_io.h"

#include <algorithm>
#include <climits>
#include <cstdio>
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

namespace platform {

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

std::string DefaultOutputPath(const char* fileName) {
    return std::string("C:\\TEMP\\") + fileName;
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
