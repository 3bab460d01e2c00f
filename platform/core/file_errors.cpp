// The causes of failed opens and writes. On Windows the system's error code
// travels beside errno because errno loses what the code says (a folder and
// a read-only file both become EACCES), and the runtime's mapping even
// turns a full disk into EINVAL when a write comes up short; the code is
// kept per thread, as the system keeps its own last error, and only for
// the errno it came with, so that a stale code is never taken for a newer
// failure's.
#include "platform/core/file_errors.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>

#ifdef _WIN32
#include <cwchar>
#include <string>
#include <vector>

#include "platform/core/text_utf16.h"
#include "platform/core/windows_api.h"
#else
#include <sys/stat.h>
#endif

namespace platform {

namespace {
thread_local SystemError t_lastFailure;
} // namespace

void KeepSystemError(const SystemError& failure) {
    t_lastFailure = failure;
}

SystemError LastSystemError(int error) {
#ifdef _WIN32
    if (error != 0 && t_lastFailure.error == error)
        return t_lastFailure;
    return {error, 0};
#else
    return {error, static_cast<unsigned long>(error)};
#endif
}

namespace {

// Each cause with the errno values and, on Windows, the system's codes
// that report it: one row a cause, so that the two reports of a failure
// cannot drift apart. A failure in no row is FileFault::Other.
struct FaultReports {
    FileFault fault;
    std::initializer_list<int> errors;
#ifdef _WIN32
    std::initializer_list<unsigned long> codes;
#endif
};

// The system's codes of a row, on Windows only: elsewhere errno is the
// system's own report.
// clang-format off
#ifdef _WIN32
#define MORVANE_CODES(...) , {__VA_ARGS__}
#else
#define MORVANE_CODES(...)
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

// What errno alone tells; the whole answer where errno is the system's own
// report.
FileFault FaultOfErrno(int error) {
    for (const FaultReports& row : kFaultReports)
        for (const int e : row.errors)
            if (e == error)
                return row.fault;
    return FileFault::Other;
}

} // namespace

#ifdef _WIN32

namespace {

// The path as the system resolves it; "" when it cannot.
std::wstring FullPath(const std::wstring& path) {
    std::vector<wchar_t> full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr) + 1, L'\0');
    const DWORD used = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
    return std::wstring(full.data(), used < full.size() ? used : 0);
}

bool EqualIgnoringCase(const std::wstring& a, const wchar_t* b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

// A name the system resolves to a device: "\\.\CON" for "CON", "con.txt" or
// "C:\x\nul" (which folder and extension make a device name differs with
// the Windows version; the system's own resolution knows).
bool IsDevicePath(const std::wstring& full) {
    return full.size() >= 4 && full[0] == L'\\' && full[1] == L'\\' && full[2] == L'.' &&
           full[3] == L'\\';
}

// The last name of the path as given: after its last separator, or after
// a drive ("C:name" is name in C:'s current folder).
std::wstring LastName(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator != std::wstring::npos)
        return path.substr(separator + 1);
    if (path.size() >= 2 && path[1] == L':')
        return path.substr(2);
    return path;
}

// The longest name NTFS, FAT and exFAT take, in UTF-16 units.
constexpr std::size_t kLongestName = 255;

bool HasOverlongName(const std::wstring& path) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find_first_of(L"\\/", start);
        const std::size_t length = (end == std::wstring::npos ? path.size() : end) - start;
        if (length > kLongestName)
            return true;
        if (end == std::wstring::npos)
            return false;
        start = end + 1;
    }
}

} // namespace

bool NamesConsole(const char* path) {
    if (!path || !*path)
        return false;
    const std::wstring full = FullPath(Utf16(path));
    return EqualIgnoringCase(full, L"\\\\.\\CON") || EqualIgnoringCase(full, L"\\\\.\\CONIN$") ||
           EqualIgnoringCase(full, L"\\\\.\\CONOUT$");
}

bool MakesFileNamed(const char* path) {
    if (!path || !*path)
        return true;
    const std::wstring wide = Utf16(path);
    if (IsDevicePath(FullPath(wide)))
        return false;
    const std::wstring name = LastName(wide);
    // "." and ".." name folders; opening them says so.
    if (name.empty() || name == L"." || name == L"..")
        return true;
    for (const wchar_t c : name)
        if (c < 0x20 || std::wcschr(L"<>:\"|?*", c))
            return false;
    return name.back() != L'.' && name.back() != L' ';
}

FileFault FaultOf(const SystemError& failure, const char* path) {
    const bool hasPath = path && *path;
    if (hasPath && NamesConsole(path))
        return FileFault::Console;
    if (hasPath && !MakesFileNamed(path))
        return FileFault::NameNotAllowed;
    const std::wstring wide = hasPath ? Utf16(path) : std::wstring();
    if (failure.code == 0)
        return FaultOfErrno(failure.error);
    if (failure.code == ERROR_ACCESS_DENIED) {
        const DWORD attributes =
            hasPath ? GetFileAttributesW(wide.c_str()) : INVALID_FILE_ATTRIBUTES;
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return FileFault::NoPermission;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return FileFault::IsFolder;
        return attributes & FILE_ATTRIBUTE_READONLY ? FileFault::ReadOnlyFile
                                                    : FileFault::NoPermission;
    }
    for (const FaultReports& row : kFaultReports)
        for (const unsigned long code : row.codes)
            if (code == failure.code)
                // A name too long for the file system is told as not found.
                return row.fault == FileFault::NoFolder && HasOverlongName(wide)
                           ? FileFault::NameTooLong
                           : row.fault;
    return FileFault::Other;
}

std::string SystemErrorText(const SystemError& failure) {
    if (failure.code != 0) {
        wchar_t* text = nullptr;
        const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                            FORMAT_MESSAGE_IGNORE_INSERTS;
        // The user's default language first, then whatever the system has.
        DWORD n = FormatMessageW(flags, nullptr, DWORD(failure.code),
                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                 reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        if (n == 0)
            n = FormatMessageW(flags, nullptr, DWORD(failure.code), 0,
                               reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        if (n != 0 && text) {
            std::wstring wide(text, n);
            LocalFree(text);
            while (!wide.empty() &&
                   (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
                wide.pop_back();
            if (!wide.empty())
                return Utf8(wide);
        }
    }
    return std::strerror(failure.error);
}

#else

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

#endif

} // namespace platform
