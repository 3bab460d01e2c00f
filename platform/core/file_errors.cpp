// The causes of failed opens and writes as both systems report them, in
// one table; how a failure is kept, and what its path adds, is each
// system's (file_errors_posix.cpp, file_errors_windows.cpp).
#include "platform/core/file_errors.h"

#include <cerrno>
#include <initializer_list>

#include "platform/core/file_errors_private.h"

#ifdef _WIN32
#include "platform/core/windows_api.h"
#endif

namespace platform {

namespace {

// Each cause with the errno values and, on Windows, the system's codes
// that report it: one row a cause, so that the two reports of a failure
// cannot drift apart. A failure in no row is FileFault::Other.
struct FaultReports {
    FileFault fault;
    std::initializer_list<int> errors;
    std::initializer_list<unsigned long> codes;
};

// The system's codes of a row, on Windows only: elsewhere errno is the
// system's own report, and a row's codes are none.
// clang-format off
#ifdef _WIN32
#define MORVANE_CODES(...) , {__VA_ARGS__}
#else
#define MORVANE_CODES(...) , {}
#endif
// clang-format on

const FaultReports kFaultReports[] = {
    {FileFault::NoFolder,
     {ENOENT, ENOTDIR} MORVANE_CODES(ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
                                     ERROR_INVALID_DRIVE, ERROR_BAD_NETPATH, ERROR_BAD_NET_NAME)},
    {FileFault::IsFolder, {EISDIR} MORVANE_CODES()},
    {FileFault::NoPermission, {EACCES, EPERM} MORVANE_CODES(ERROR_ACCESS_DENIED)},
    {FileFault::ReadOnlyMedium, {EROFS} MORVANE_CODES(ERROR_WRITE_PROTECT)},
    {FileFault::DiskFull,
     {
         ENOSPC,
#ifdef EDQUOT
         EDQUOT,
#endif
     } MORVANE_CODES(ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL, ERROR_DISK_QUOTA_EXCEEDED)},
    {FileFault::NameTooLong, {ENAMETOOLONG} MORVANE_CODES(ERROR_FILENAME_EXCED_RANGE)},
    {FileFault::NameNotAllowed, {} MORVANE_CODES(ERROR_INVALID_NAME, ERROR_BAD_PATHNAME)},
    {FileFault::Busy,
     {EBUSY, ETXTBSY} MORVANE_CODES(ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION)},
#ifdef _WIN32
    // No signal ends a writer whose reader has gone: the write fails, told
    // as the pipe being closed (ERROR_NO_DATA), no longer connected, or
    // broken. Elsewhere SIGPIPE ends the writer first, and one that
    // ignores it is told EPIPE in the system's words.
    {FileFault::BrokenPipe,
     {EPIPE} MORVANE_CODES(ERROR_BROKEN_PIPE, ERROR_NO_DATA, ERROR_PIPE_NOT_CONNECTED)},
#endif
};

#undef MORVANE_CODES

} // namespace

FileFault FaultOfErrno(int error) {
    for (const FaultReports& row : kFaultReports)
        for (const int e : row.errors)
            if (e == error)
                return row.fault;
    return FileFault::Other;
}

FileFault FaultOfCode(unsigned long code) {
    for (const FaultReports& row : kFaultReports)
        for (const unsigned long c : row.codes)
            if (c == code)
                return row.fault;
    return FileFault::Other;
}

} // namespace platform
