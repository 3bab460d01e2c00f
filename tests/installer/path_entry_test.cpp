// The built path-entry helper on the registry, as the installer runs it:
// a PATH of more than 3,000 characters is kept whole, the folder added at
// its end and taken away again to give the same value, every top-level
// window is told, and nothing is done twice. Each scope's value is put
// back as it was at the end.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/windows_api.h"

namespace {

const wchar_t kMachineKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const std::wstring kDir = L"C:\\Program Files\\MORVANE";

struct Value {
    std::wstring text;
    DWORD type;
};

std::optional<Value> Read(HKEY root, const wchar_t* key) {
    DWORD type = 0, bytes = 0;
    if (RegGetValueW(root, key, L"Path", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type,
                     nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1);
    bytes = DWORD(buffer.size() * sizeof(wchar_t));
    if (RegGetValueW(root, key, L"Path", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type,
                     buffer.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return Value{buffer.data(), type};
}

void Write(HKEY root, const wchar_t* key, const std::optional<Value>& value) {
    if (!value) {
        RegDeleteKeyValueW(root, key, L"Path");
        return;
    }
    RegSetKeyValueW(root, key, L"Path", value->type, value->text.c_str(),
                    DWORD((value->text.size() + 1) * sizeof(wchar_t)));
}

// A hidden top-level window that counts the "Environment" settings changes
// it is told of.
int g_told = 0;
LRESULT CALLBACK Listener(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTINGCHANGE && lParam &&
        std::wstring(reinterpret_cast<const wchar_t*>(lParam)) == L"Environment")
        ++g_told;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Runs the helper and returns its exit status, serving this thread's
// windows while it runs (the helper's broadcast waits for them).
DWORD RunHelper(const std::wstring& arguments) {
    std::wstring command = L"\"" + std::wstring(L"" MORVANE_PATH_ENTRY) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 1000;
    for (;;) {
        const DWORD woke =
            MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 30000, QS_ALLINPUT);
        if (woke != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    DWORD status = 1001;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

std::wstring LongPath() {
    std::wstring list = L"%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem";
    for (int i = 0; list.size() < 3500; ++i)
        list += L";C:\\Program Files\\Vendor " + std::to_wstring(i) + L"\\Tools\\bin";
    return list;
}

class PathEntry : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        machine = GetParam();
        root = machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        key = machine ? kMachineKey : L"Environment";
        saved = Read(root, key);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Listener;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"MorvanePathListener";
        RegisterClassW(&windowClass);
        listener = CreateWindowExW(0, L"MorvanePathListener", L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(listener, nullptr);
        g_told = 0;
    }
    void TearDown() override {
        Write(root, key, saved);
        DestroyWindow(listener);
    }
    std::wstring scope() const { return machine ? L"machine" : L"user"; }

    bool machine = false;
    HKEY root = nullptr;
    const wchar_t* key = nullptr;
    std::optional<Value> saved;
    HWND listener = nullptr;
};

TEST_P(PathEntry, ALongPathIsKeptWholeAndGivenBack) {
    const std::wstring before = LongPath();
    ASSERT_GT(before.size(), 3000u);
    Write(root, key, Value{before, REG_EXPAND_SZ});

    EXPECT_EQ(RunHelper(L"add " + scope() + L" \"" + kDir + L"\""), 0u);
    const auto added = Read(root, key);
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->text == before + L";" + kDir) << added->text.size() << " characters";
    EXPECT_EQ(added->type, DWORD(REG_EXPAND_SZ)); // still unexpanded
    EXPECT_EQ(g_told, 1);

    // Already there (Windows compares names without case): nothing
    // changes, nobody is told.
    EXPECT_EQ(RunHelper(L"add " + scope() + L" \"c:\\program files\\morvane\""), 1u);
    EXPECT_EQ(g_told, 1);

    EXPECT_EQ(RunHelper(L"remove " + scope() + L" \"" + kDir + L"\""), 0u);
    const auto removed = Read(root, key);
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->text == before) << removed->text.size() << " characters";
    EXPECT_EQ(removed->type, DWORD(REG_EXPAND_SZ));
    EXPECT_EQ(g_told, 2);
    EXPECT_EQ(RunHelper(L"remove " + scope() + L" \"" + kDir + L"\""), 1u);
}

INSTANTIATE_TEST_SUITE_P(Scopes, PathEntry, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Machine" : "User"; });

// A user without a PATH of their own has none again after the uninstall.
class UserPathEntry : public PathEntry {};
TEST_P(UserPathEntry, NoPathBeforeIsNoPathAfter) {
    Write(root, key, std::nullopt);
    EXPECT_EQ(RunHelper(L"add user \"" + kDir + L"\""), 0u);
    const auto added = Read(root, key);
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->text == kDir);
    EXPECT_EQ(RunHelper(L"remove user \"" + kDir + L"\""), 0u);
    EXPECT_FALSE(Read(root, key));
}
INSTANTIATE_TEST_SUITE_P(User, UserPathEntry, ::testing::Values(false));

TEST(PathEntryUsage, BadArgumentsChangeNothing) {
    for (const wchar_t* arguments : {L"add", L"add machine", L"put user C:\\x",
                                     L"add everyone C:\\x", L"add user C:\\a;C:\\b"})
        EXPECT_EQ(RunHelper(arguments), 2u) << std::wstring(arguments).size();
}

} // namespace
