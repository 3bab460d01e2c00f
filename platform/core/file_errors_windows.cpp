// The causes of failed opens and writes on Windows. The system's error
// code travels beside errno because errno loses what the code says (a
// folder and a read-only file both become EACCES), and the runtime's
// mapping even turns a full disk into EINVAL when a write comes up short;
// the code is kept per thread, as the system keeps its own last error, and
// only for the errno it came with, so that a stale code is never taken for
// a newer failure's. Where a code is still ambiguous, the path tells.
#include "platform/core/file_errors.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/core/file_errors_private.h"
#include "platform/core/text_utf16.h"
#include "platform/core/windows_api.h"

namespace platform {

namespace {
thread_local SystemError t_lastFailure;
} // namespace

int FailWithSystemError(const SystemError& failure) {
    t_lastFailure = failure;
    errno = failure.error;
    return -1;
}

SystemError LastSystemError(int error) {
    if (error != 0 && t_lastFailure.error == error)
        return t_lastFailure;
    return {error, 0};
}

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
    const FileFault fault = FaultOfCode(failure.code);
    // A name too long for the file system is told as not found.
    return fault == FileFault::NoFolder && HasOverlongName(wide) ? FileFault::NameTooLong : fault;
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

} // namespace platform
