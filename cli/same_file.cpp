// A file is known by its identity, not its name: "2> same.txt" and
// "same.txt", or "> data.csv 2>&1", open one file by two ways.
#include "cli/same_file.h"

#ifdef _WIN32
#include <cstring>

#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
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

// A volume serial of 0 is one not told (wine gives none for a handle it
// inherited from a POSIX descriptor); the file's id still tells.
bool Same(const Identity& a, const Identity& b) {
    return (a.VolumeSerialNumber == 0 || b.VolumeSerialNumber == 0 ||
            a.VolumeSerialNumber == b.VolumeSerialNumber) &&
           std::memcmp(&a.FileId, &b.FileId, sizeof a.FileId) == 0;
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
