// path-entry: the installer's helper that adds its folder to PATH and the
// uninstaller's that takes it away again. NSIS holds a string in a buffer
// of a fixed length, and a PATH longer than that would be cut short if it
// passed through one; here it is read, edited and written whole, in the
// registry's own type (REG_EXPAND_SZ keeps its %VARIABLES% unexpanded).
//
//   path-entry add|remove machine|user FOLDER
//
// machine: the system's PATH (HKLM ...\Session Manager\Environment);
// user: the user's own (HKCU\Environment). After a change every top-level
// window is told (WM_SETTINGCHANGE "Environment"), so that Explorer gives
// programs started from now on the new PATH.
//
// Exit status: 0 changed, 1 nothing to change (added: an entry names the
// folder already; removed: none does), 2 bad usage or a registry failure.
#include <optional>
#include <string>
#include <vector>

#include "installer/path_list.h"
#include "platform/core/windows_api.h"

namespace {

constexpr wchar_t kMachineKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr wchar_t kUserKey[] = L"Environment";
constexpr wchar_t kValue[] = L"Path";

struct PathValue {
    std::wstring text;
    DWORD type = REG_EXPAND_SZ; // Windows' own type for PATH, when there is none yet
};

std::optional<PathValue> ReadPath(HKEY key) {
    PathValue value;
    DWORD bytes = 0;
    LSTATUS status = RegQueryValueExW(key, kValue, nullptr, &value.type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        value.type = REG_EXPAND_SZ;
        return value;
    }
    if (status != ERROR_SUCCESS || (value.type != REG_SZ && value.type != REG_EXPAND_SZ))
        return std::nullopt;
    // The value may grow between the two calls; ask until it fits.
    std::vector<wchar_t> buffer;
    do {
        buffer.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = DWORD(buffer.size() * sizeof(wchar_t));
        status = RegQueryValueExW(key, kValue, nullptr, &value.type,
                                  reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    } while (status == ERROR_MORE_DATA);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    // The stored text may or may not end in its zero.
    value.text.assign(buffer.data(), bytes / sizeof(wchar_t));
    while (!value.text.empty() && value.text.back() == L'\0')
        value.text.pop_back();
    return value;
}

bool WritePath(HKEY key, const PathValue& value) {
    // A user's PATH of nothing is no PATH: the value goes, as before it was
    // added.
    if (value.text.empty())
        return RegDeleteValueW(key, kValue) == ERROR_SUCCESS;
    const DWORD bytes = DWORD((value.text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, kValue, 0, value.type,
                          reinterpret_cast<const BYTE*>(value.text.c_str()),
                          bytes) == ERROR_SUCCESS;
}

int Edit(bool add, bool machine, const std::wstring& folder) {
    HKEY key = nullptr;
    const LSTATUS opened = RegCreateKeyExW(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                                           machine ? kMachineKey : kUserKey, 0, nullptr, 0,
                                           KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
    if (opened != ERROR_SUCCESS)
        return 2;
    int status = 2;
    if (std::optional<PathValue> value = ReadPath(key)) {
        const std::optional<std::wstring> edited =
            add ? WithEntry(value->text, folder) : WithoutEntry(value->text, folder);
        if (!edited) {
            status = 1;
        } else {
            value->text = *edited;
            status = WritePath(key, *value) ? 0 : 2;
        }
    }
    RegCloseKey(key);
    if (status == 0)
        SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, LPARAM(L"Environment"),
                            SMTO_ABORTIFHUNG, 5000, nullptr);
    return status;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4)
        return 2;
    const std::wstring command = argv[1], scope = argv[2], folder = argv[3];
    if ((command != L"add" && command != L"remove") || (scope != L"machine" && scope != L"user") ||
        folder.empty() || folder.find(L';') != std::wstring::npos)
        return 2;
    return Edit(command == L"add", scope == L"machine", folder);
}
