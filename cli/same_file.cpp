// A file is known by its identity, not its name: "2> same.txt" and
// "same.txt", or "> data.csv 2>&1", open one file by two ways.
#include "cli/same_file.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
struct Identity {
    DWORD volume;
    DWORD high;
    DWORD low;
};

// False for anything that is not a file on a disk (a console, NUL, a pipe).
bool IdentityOf(HANDLE handle, Identity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

bool IdentityOf(int fd, Identity& identity) {
    return IdentityOf(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), identity);
}

bool IdentityOf(const std::string& path, Identity& identity) {
    // No access asked: the file is only looked at, whoever holds it.
    const HANDLE handle =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = IdentityOf(handle, identity);
    CloseHandle(handle);
    return known;
}

bool Same(const Identity& a, const Identity& b) {
    return a.volume == b.volume && a.high == b.high && a.low == b.low;
}
#else
using Identity = struct stat;

bool IdentityOf(int fd, Identity& identity) {
    return ::fstat(fd, &identity) == 0 && S_ISREG(identity.st_mode);
}

bool IdentityOf(const std::string& path, Identity& identity) {
    return ::stat(path.c_str(), &identity) == 0 && S_ISREG(identity.st_mode);
}

bool Same(const Identity& a, const Identity& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
#endif

} // namespace

bool SameRegularFile(int fd, const std::string& output) {
    Identity first;
    Identity second;
    if (!IdentityOf(fd, first))
        return false;
    if (output == "-")
        return IdentityOf(1, second) && Same(first, second);
    return IdentityOf(output, second) && Same(first, second);
}
