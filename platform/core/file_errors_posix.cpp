// The causes of failed opens and writes on POSIX, where errno is the
// system's own report: only a refused permission needs a look at the path.
#include "platform/core/file_errors.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "platform/core/file_errors_private.h"

namespace platform {

int FailWithSystemError(const SystemError& failure) {
    errno = failure.error;
    return -1;
}

SystemError LastSystemError(int error) {
    return {error, static_cast<unsigned long>(error)};
}

bool NamesConsole(const char*) {
    return false;
}

bool MakesFileNamed(const char*) {
    return true;
}

FileFault FaultOf(const SystemError& failure, const char* path) {
    const FileFault fault = FaultOfErrno(failure.error);
    // A file with no write permission for anyone is refused as read-only;
    // one that others may write, as the user's missing permission.
    struct stat status;
    if (fault == FileFault::NoPermission && path && *path && ::stat(path, &status) == 0 &&
        S_ISREG(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return FileFault::ReadOnlyFile;
    return fault;
}

std::string SystemErrorText(const SystemError& failure) {
    return std::strerror(failure.error);
}

} // namespace platform
