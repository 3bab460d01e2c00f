// The main dialog on the Win32 back end: created by the real dialog manager
// from the template table, driven through the same framework calls as on
// Qt and through the dialog manager's own keyboard handling, with the
// engine writing real files. Message boxes are answered by the test seam.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialog/morvane_dlg.h"
#include "dialog_front/gen_settings.h"
#include "dialog_front/run_front.h"
#include "engine/clock_key.h"
#include "platform/core/text_utf16.h"
#include "platform/dialog_template.h"
#include "platform/win32/win32_access.h"
#include "screenshot.h"
#include "tests/dialog_front/shared_state.h"

namespace {

const std::string kCreated = "データファイルが作成されました";

// The application object the dialog loads its icon through.
CWinApp theTestApp("morvane");

std::int64_t FixedClock(std::int64_t* out) {
    if (out)
        *out = 1700000000;
    return 1700000000;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Lets the dialog's thread run its messages, the dialog manager's keyboard
// handling included, until done() or the time is up.
bool PumpUntil(HWND dialog, const std::function<bool()>& done, DWORD timeoutMs = 30000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!dialog || !IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

struct Box {
    std::string text, caption;
    UINT type;
};

class Win32Dialog : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        SetClockForTesting(FixedClock);
        SetTimerSpeedupForTesting(20);
        SetMessageBoxHookForTesting([this](const MessageBoxRequest& r) {
            boxes.push_back({r.text, r.caption, r.type});
            return answer;
        });
        folder = std::filesystem::temp_directory_path() /
                 ("morvane-win32-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(folder);
        dlg = std::make_unique<CMorvaneDlg>();
        ASSERT_TRUE(dlg->Create());
        hwnd = WindowOf(dlg.get());
        ASSERT_NE(hwnd, nullptr);
        PumpUntil(
            hwnd, [] { return false; }, 50);
    }
    void TearDown() override {
        PumpUntil(hwnd, [] { return RunState.active.load() == 0; });
        dlg->DestroyWindow();
        dlg.reset();
        SetMessageBoxHookForTesting(nullptr);
        SetTimerSpeedupForTesting(1);
        SetClockForTesting(nullptr);
        ResetSharedState();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    HWND item(int id) const { return ControlWindow(dlg.get(), id); }
    std::string text(int id) const {
        char buffer[2048];
        dlg->GetDlgItem(id)->GetWindowText(buffer, int(sizeof buffer));
        return buffer;
    }
    void setText(int id, const std::string& value) {
        dlg->GetDlgItem(id)->SetWindowText(value.c_str());
    }
    // A key as the dialog manager receives it from the keyboard.
    void key(UINT vk) {
        HWND focus = GetFocus();
        MSG msg{focus ? focus : hwnd, WM_KEYDOWN, vk, 1, 0, {}};
        if (!IsDialogMessageW(hwnd, &msg))
            DispatchMessageW(&msg);
        msg.message = WM_KEYUP;
        msg.lParam = LPARAM(0xC0000001);
        if (!IsDialogMessageW(hwnd, &msg))
            DispatchMessageW(&msg);
    }
    void press(int id) {
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(item(id)));
    }
    bool waitForBoxes(std::size_t n) {
        return PumpUntil(hwnd, [&] { return boxes.size() >= n && RunState.active.load() == 0; });
    }
    std::string pathOf(const char* name) const {
        return Utf8((folder / std::filesystem::u8path(name)).wstring());
    }

    std::filesystem::path folder;
    std::unique_ptr<CMorvaneDlg> dlg;
    HWND hwnd = nullptr;
    std::vector<Box> boxes;
    int answer = IDOK;
};

TEST_F(Win32Dialog, ControlsAreTheTemplatesInItsOrder) {
    const DialogTemplate* t = FindDialogTemplate(IDD_MAIN_DIALOG);
    ASSERT_NE(t, nullptr);
    wchar_t caption[128] = {};
    GetWindowTextW(hwnd, caption, 128);
    EXPECT_EQ(Utf8(caption), t->caption);
    const DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
    EXPECT_EQ(style & t->style, t->style);
    EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0u); // fixed size, no maximise box

    HWND child = GetWindow(hwnd, GW_CHILD);
    for (std::size_t i = 0; i < t->itemCount; ++i, child = GetWindow(child, GW_HWNDNEXT)) {
        const DialogItemTemplate& it = t->items[i];
        SCOPED_TRACE(std::to_string(i) + " " + it.text);
        ASSERT_NE(child, nullptr);
        wchar_t cls[64] = {};
        GetClassNameW(child, cls, 64);
        EXPECT_EQ(lstrcmpiW(cls, Utf16(it.windowClass).c_str()), 0) << Utf8(cls);
        EXPECT_EQ(short(GetDlgCtrlID(child)), short(it.id));
        // What the system itself changes: the dialog manager moves the
        // default-button bit with the focus and the tab stop of a radio
        // trio to its checked button, an edit or a progress bar draws its
        // border as a client edge, and the program hides the exit button;
        // the back end clips every control to the controls made before it.
        // Every other bit stays.
        const bool radio = (it.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
        const DWORD mask =
            ~(WS_VISIBLE | WS_CLIPSIBLINGS | (it.style & BS_DEFPUSHBUTTON ? BS_DEFPUSHBUTTON : 0) |
              (radio ? WS_TABSTOP : 0));
        const bool ownEdge = !lstrcmpiW(cls, L"Edit") || !lstrcmpiW(cls, L"msctls_progress32");
        const DWORD style = DWORD(GetWindowLongW(child, GWL_STYLE));
        EXPECT_EQ(style & mask & (ownEdge ? ~WS_BORDER : ~0u),
                  it.style & mask & (ownEdge ? ~WS_BORDER : ~0u));
        // Place and size are converted apart, as the dialog manager does.
        RECT expected{it.x, it.y, it.cx, it.cy};
        MapDialogRect(hwnd, &expected);
        expected.right += expected.left;
        expected.bottom += expected.top;
        RECT actual{};
        GetWindowRect(child, &actual);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right, expected.right);
        EXPECT_EQ(actual.bottom, expected.bottom);
    }
    EXPECT_EQ(child, nullptr);
}

TEST_F(Win32Dialog, OpensWithTheDefaultsAndFocusOnTheTextStart) {
    const struct {
        int id;
        const char* text;
    } kOpened[] = {
        {IDC_TEXT_COUNT, "1000000"},
        {IDC_TEXT_RECLEN, "254"},
        {IDC_TEXT_SIZE, "256M 000K 000"},
        {IDC_CSV_COUNT, "1000000"},
        {IDC_CSV_FIELDS, "32"},
        {IDC_CSV_FIELDLEN, "8"},
        {IDC_CSV_RECLEN, "287"},
        {IDC_CSV_SIZE, "289M 000K 000"},
        {IDC_TEXT_PATH, "C:\\TEMP\\SAMPLE.txt"},
        {IDC_CSV_PATH, "C:\\TEMP\\SAMPLE.csv"},
        {IDC_PERCENT, "0"},
        {IDC_BYTES, "000,000,000"},
    };
    for (const auto& c : kOpened)
        EXPECT_EQ(text(c.id), c.text) << c.id;
    EXPECT_EQ(SendMessageW(item(IDC_TEXT_ALNUM), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(item(IDC_CSV_ALNUM), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(item(IDC_PROGRESS), PBM_GETPOS, 0, 0), 0);
    EXPECT_FALSE(IsWindowVisible(item(IDCANCEL)));
    EXPECT_EQ(GetFocus(), item(IDC_MAKE_TEXT));
    EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0) << "no icon resource linked?";
}

TEST_F(Win32Dialog, TabOrderAndDigitOnlyFields) {
    // The dialog manager's own tab order over the template's tab stops.
    SendMessageW(hwnd, WM_NEXTDLGCTL, 0, FALSE);
    EXPECT_EQ(GetFocus(), item(IDC_CSV_COUNT));
    SetFocus(item(IDOK));
    SendMessageW(hwnd, WM_NEXTDLGCTL, 0, FALSE);
    EXPECT_EQ(GetFocus(), item(IDC_TEXT_COUNT));

    // ES_NUMBER: a typed letter is refused, a digit taken, ten at most.
    setText(IDC_TEXT_COUNT, "12");
    SendMessageW(item(IDC_TEXT_COUNT), EM_SETSEL, 2, 2);
    SendMessageW(item(IDC_TEXT_COUNT), WM_CHAR, 'a', 0);
    SendMessageW(item(IDC_TEXT_COUNT), WM_CHAR, '3', 0);
    EXPECT_EQ(text(IDC_TEXT_COUNT), "123");
    EXPECT_EQ(text(IDC_TEXT_SIZE), "031K 488"); // 123 records of 256 bytes
    EXPECT_EQ(SendMessageW(item(IDC_TEXT_COUNT), EM_GETLIMITTEXT, 0, 0), 10);
    EXPECT_EQ(SendMessageW(item(IDC_TEXT_PATH), EM_GETLIMITTEXT, 0, 0), 260);
}

TEST_F(Win32Dialog, SizeDisplaysFollowTheFieldsAndAFieldLengthOf256IsRefused) {
    setText(IDC_CSV_COUNT, "10");
    setText(IDC_CSV_FIELDS, "3");
    setText(IDC_CSV_FIELDLEN, "4");
    EXPECT_EQ(text(IDC_CSV_RECLEN), "14");
    EXPECT_EQ(text(IDC_CSV_SIZE), "160");
    setText(IDC_CSV_FIELDLEN, "256");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "項目長は256より小さい値を指定してください");
    EXPECT_EQ(boxes[0].caption, "MORVANE");
    EXPECT_EQ(boxes[0].type, UINT(MB_OK));
    // No figures of the last accepted field beside the refused one.
    EXPECT_EQ(text(IDC_CSV_RECLEN), "");
    EXPECT_EQ(text(IDC_CSV_SIZE), "");
}

TEST_F(Win32Dialog, ControlsAskForTheirColoursThroughTheMessageMap) {
    HDC dc = GetDC(hwnd);
    const struct {
        UINT message;
        int id; // 0: the dialog's own face
        COLORREF brush;
        COLORREF text; // CLR_INVALID: left as the system's
    } kCases[] = {
        {WM_CTLCOLORDLG, 0, RGB(255, 255, 255), CLR_INVALID},
        {WM_CTLCOLORSTATIC, IDC_TEXT_SIZE, RGB(200, 200, 200), RGB(0, 0, 0)},
        {WM_CTLCOLORSTATIC, IDC_TEXT_ALNUM, RGB(255, 255, 255), RGB(0, 0, 0)},
        {WM_CTLCOLORSTATIC, IDC_TEXT_COUNT, RGB(0, 0, 0), RGB(0, 255, 0)},
        {WM_CTLCOLOREDIT, IDC_TEXT_COUNT, RGB(255, 255, 255), CLR_INVALID},
        {WM_CTLCOLORBTN, IDOK, RGB(255, 255, 255), CLR_INVALID},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.id);
        SetTextColor(dc, RGB(1, 2, 3));
        const auto brush =
            HBRUSH(SendMessageW(hwnd, c.message, WPARAM(dc), LPARAM(c.id ? item(c.id) : hwnd)));
        LOGBRUSH info{};
        ASSERT_TRUE(GetObjectW(brush, sizeof info, &info));
        EXPECT_EQ(info.lbColor, c.brush);
        if (c.text != CLR_INVALID) {
            EXPECT_EQ(GetTextColor(dc), c.text);
        }
        if (c.message != WM_CTLCOLORDLG) {
            EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
        }
    }
    ReleaseDC(hwnd, dc);
    // The drag icon of the minimised dialog is the program's icon.
    EXPECT_EQ(SendMessageW(hwnd, WM_QUERYDRAGICON, 0, 0),
              SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
}

// A TEXT and a CSV file through the start buttons, to Japanese names:
// byte for byte the files of the same key, the completion notice with the
// path as its caption, and the idle face again.
TEST_F(Win32Dialog, RunsMakeTheFilesOfTheirKey) {
    const std::string textPath = pathOf("データ.txt");
    setText(IDC_TEXT_COUNT, "3");
    setText(IDC_TEXT_RECLEN, "5");
    setText(IDC_TEXT_PATH, textPath);
    press(IDC_MAKE_TEXT);
    ASSERT_TRUE(waitForBoxes(1));
    EXPECT_EQ(boxes[0].text, kCreated);
    EXPECT_EQ(boxes[0].caption, textPath);
    EXPECT_EQ(ReadFile(std::filesystem::u8path(textPath)),
              ReadFile(MORVANE_TEST_DATA "/text_alnum_3x5.bin"));

    const std::string csvPath = pathOf("項目.csv");
    setText(IDC_CSV_COUNT, "2");
    setText(IDC_CSV_FIELDS, "3");
    setText(IDC_CSV_FIELDLEN, "4");
    setText(IDC_CSV_PATH, csvPath);
    key(VK_RETURN); // the focus is on no push button: Enter is IDOK, the CSV start
    ASSERT_TRUE(waitForBoxes(2));
    EXPECT_EQ(boxes[1].caption, csvPath);
    EXPECT_EQ(ReadFile(std::filesystem::u8path(csvPath)),
              ReadFile(MORVANE_TEST_DATA "/csv_alnum_2x3x4.bin"));
    PumpUntil(
        hwnd, [] { return false; }, 100);
    EXPECT_TRUE(IsWindowEnabled(item(IDC_TEXT_COUNT)));
    EXPECT_EQ(text(IDC_BYTES), "000,000,000");
    EXPECT_EQ(SendMessageW(item(IDC_PROGRESS), PBM_GETPOS, 0, 0), 0);
}

// Esc during a run asks whether to stop it; No leaves the run to finish
// whole and the program open. Esc at rest ends the dialog.
TEST_F(Win32Dialog, EscAsksDuringARunAndEndsTheDialogAtRest) {
    setText(IDC_TEXT_COUNT, "2000000");
    const std::string path = pathOf("long.txt");
    setText(IDC_TEXT_PATH, path);
    answer = IDNO;
    // Started from the keyboard: the focus leaves the button the run
    // disables, or no key (Esc among them) would reach the dialog.
    SetFocus(item(IDC_MAKE_TEXT));
    press(IDC_MAKE_TEXT);
    EXPECT_FALSE(IsWindowEnabled(item(IDC_TEXT_COUNT)));
    EXPECT_FALSE(IsWindowEnabled(item(IDC_MAKE_TEXT)));
    ASSERT_NE(GetFocus(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(GetFocus()));
    key(VK_ESCAPE);
    EXPECT_EQ(EndResultForTesting(dlg.get()), 0);
    ASSERT_TRUE(waitForBoxes(2));
    EXPECT_EQ(boxes[0].text, "作成を中止しますか？");
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, UINT(MB_YESNO));
    EXPECT_EQ(boxes[1].text, kCreated);
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::u8path(path)),
              std::uintmax_t(2000000) * 256);
    PumpUntil(
        hwnd, [] { return false; }, 100);
    key(VK_ESCAPE);
    EXPECT_EQ(EndResultForTesting(dlg.get()), IDCANCEL);
}

// Yes stops the run on a whole record, and its end tells what was written
// rather than a created file.
TEST_F(Win32Dialog, YesStopsTheRunOnAWholeRecord) {
    setText(IDC_TEXT_COUNT, "9999999");
    setText(IDC_TEXT_RECLEN, "1000");
    const std::string path = pathOf("stopped.txt");
    setText(IDC_TEXT_PATH, path);
    answer = IDYES;
    press(IDC_MAKE_TEXT);
    ASSERT_TRUE(PumpUntil(hwnd, [&] { return text(IDC_PERCENT) != "0"; }));
    key(VK_ESCAPE);
    ASSERT_TRUE(waitForBoxes(2));
    EXPECT_EQ(boxes[0].text, "作成を中止しますか？");
    EXPECT_EQ(boxes[1].text.rfind("作成を中止しました\n", 0), 0u) << boxes[1].text;
    EXPECT_EQ(boxes[1].caption, path);
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(path));
    EXPECT_GT(size, 0u);
    EXPECT_LT(size, std::uintmax_t(9999999) * 1002);
    EXPECT_EQ(size % 1002, 0u);
    EXPECT_EQ(EndResultForTesting(dlg.get()), 0);
}

TEST_F(Win32Dialog, PathsAreReadWholeAndRefusalsComeFirst) {
    // 260 kana: 780 bytes of UTF-8, read back whole.
    std::string kana;
    for (int i = 0; i < 260; ++i)
        kana += "あ";
    setText(IDC_TEXT_PATH, kana);
    EXPECT_EQ(text(IDC_TEXT_PATH), kana);
    // A negative count (pasted) is refused before the path is touched.
    const std::string path = pathOf("never.txt");
    setText(IDC_TEXT_PATH, path);
    setText(IDC_TEXT_COUNT, "-5");
    press(IDC_MAKE_TEXT);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "レコード件数は0以上の値を指定してください");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(path)));
}

// Why a file cannot be made, with the causes made real under Windows' own
// rules, against the whole text of the box: the cause is decided from the
// system's error code and the path, so a folder is told as a folder, and
// names Windows would make into a device or another name are refused
// before anything is opened.
TEST_F(Win32Dialog, TellsWhyAFileCannotBeMade) {
    std::filesystem::create_directories(folder / std::filesystem::u8path("フォルダー"));
    const std::string readOnly = pathOf("readonly.txt");
    std::ofstream(std::filesystem::u8path(readOnly)) << "keep me";
    ASSERT_TRUE(SetFileAttributesW(Utf16(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE writer =
        CreateFileW(Utf16(readOnly).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    ASSERT_EQ(writer, INVALID_HANDLE_VALUE)
        << "the wine server writes read-only files: it overrides file permissions (start it "
           "with tests/win32/without_override.sh, as tools/test-windows.sh does)";
    // Another program writing a file, and sharing it for reading only.
    const std::string busy = pathOf("busy.txt");
    HANDLE holder = CreateFileW(Utf16(busy).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    const std::string notAllowed = "この名前はファイル名に使えません";
    const struct {
        std::string path;
        std::string reason; // "": a message of its own
        std::string message;
    } kCases[] = {
        {pathOf("no-such-folder\\a.txt"), "指定したフォルダーがありません", ""},
        {pathOf("フォルダー"), "フォルダーが指定されています", ""},
        {readOnly, "読み取り専用のファイルです", ""},
        {busy, "", "このファイルは他のプログラムが使用中です"},
        {"CON", notAllowed, ""},
        {"NUL", notAllowed, ""},
        {"COM1", notAllowed, ""},
        {pathOf("nul.txt"), notAllowed, ""},
        {pathOf("a<b.txt"), notAllowed, ""},
        // A stream of the file "a" to NTFS (path concatenation would take
        // "a:" for a drive).
        {Utf8(folder.wstring()) + "\\a:b.txt", notAllowed, ""},
        {pathOf("dot."), notAllowed, ""},
        {pathOf("space "), notAllowed, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        boxes.clear();
        setText(IDC_TEXT_PATH, c.path);
        press(IDC_MAKE_TEXT);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  c.reason.empty() ? c.message
                                   : "ファイルを作成できませんでした\n" + c.path + "\n" + c.reason);
        EXPECT_EQ(boxes[0].caption, "MORVANE");
        EXPECT_EQ(RunState.active.load(), 0);
    }
    CloseHandle(holder);
    // Nothing was made under another name, and the read-only file is whole.
    EXPECT_FALSE(std::filesystem::exists(folder / "dot"));
    EXPECT_FALSE(std::filesystem::exists(folder / "space"));
    EXPECT_FALSE(std::filesystem::exists(folder / "a"));
    EXPECT_EQ(ReadFile(std::filesystem::u8path(readOnly)), "keep me");
    SetFileAttributesW(Utf16(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The refusal as the system's own message box shows it, kept as a
// screenshot for a person to look at: a folder given as the output.
TEST_F(Win32Dialog, RefusalBoxAsShown) {
    const char* dir = std::getenv("MORVANE_SCREENSHOT_DIR");
    if (!dir)
        GTEST_SKIP() << "MORVANE_SCREENSHOT_DIR is not set";
    SetMessageBoxHookForTesting(nullptr);
    std::filesystem::create_directories(folder / std::filesystem::u8path("フォルダー"));
    setText(IDC_TEXT_PATH, pathOf("フォルダー"));
    ShowWindow(hwnd, SW_SHOW);
    PumpUntil(
        hwnd, [] { return false; }, 200);
    static std::string file;
    static std::string shown;
    static bool saved;
    file = std::string(dir) + "/refusal_folder_win32.png";
    shown.clear();
    saved = false;
    // Looks for the box while its own loop runs, takes it and closes it.
    SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND box = FindWindowW(L"#32770", L"MORVANE");
        if (!box)
            return;
        KillTimer(nullptr, id);
        wchar_t text[1024] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 1024);
        shown = Utf8(text);
        saved = SaveWindowPng(box, file);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    press(IDC_MAKE_TEXT); // returns once the box is closed
    EXPECT_TRUE(saved);
    EXPECT_EQ(shown, "ファイルを作成できませんでした\n" + pathOf("フォルダー") +
                         "\nフォルダーが指定されています");
}

// The message box carries its buttons and returns the answer; asked from
// another thread it is still shown on the dialog's.
TEST_F(Win32Dialog, MessageBoxAnswersOnTheDialogsThread) {
    answer = IDNO;
    EXPECT_EQ(dlg->MessageBox("止めますか", "MORVANE", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, UINT(MB_YESNO | MB_ICONQUESTION));

    const DWORD uiThread = GetCurrentThreadId();
    DWORD hookThread = 0;
    SetMessageBoxHookForTesting([&](const MessageBoxRequest&) {
        hookThread = GetCurrentThreadId();
        return IDYES;
    });
    struct Ask {
        CMorvaneDlg* dlg;
        int result;
    } ask{dlg.get(), 0};
    HANDLE worker = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* a = static_cast<Ask*>(p);
            a->result = a->dlg->MessageBox("DISK IS FULL", "MORVANE", MB_OK);
            return 0;
        },
        &ask, 0, nullptr);
    ASSERT_NE(worker, nullptr);
    PumpUntil(hwnd, [&] { return WaitForSingleObject(worker, 0) == WAIT_OBJECT_0; });
    CloseHandle(worker);
    EXPECT_EQ(ask.result, IDYES);
    EXPECT_EQ(hookThread, uiThread);
}

// Whether wine's font replacements map that face to another (the face
// then keeps its name).
bool StandInFor(const wchar_t* face) {
    wchar_t target[LF_FACESIZE] = {};
    DWORD size = sizeof target;
    return RegGetValueW(HKEY_CURRENT_USER, L"Software\\Wine\\Fonts\\Replacements", face,
                        RRF_RT_REG_SZ, nullptr, target, &size) == ERROR_SUCCESS;
}

// Every caption, radio and push button text fits its control in the
// dialog's font at this prefix's resolution; the widths are printed, and a
// screenshot is kept beside the test.
TEST_F(Win32Dialog, CaptionsFitTheirControls) {
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    PumpUntil(
        hwnd, [] { return false; }, 300);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    const DialogTemplate* t = FindDialogTemplate(IDD_MAIN_DIALOG);
    HWND child = GetWindow(hwnd, GW_CHILD);
    for (std::size_t i = 0; i < t->itemCount; ++i, child = GetWindow(child, GW_HWNDNEXT)) {
        const DialogItemTemplate& it = t->items[i];
        const bool radio =
            (it.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON && !strcmp(it.windowClass, "BUTTON");
        const bool push =
            !strcmp(it.windowClass, "BUTTON") && (it.style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON;
        const bool caption = !strcmp(it.windowClass, "STATIC");
        if (!*it.text || !(radio || push || caption) || it.id == IDCANCEL)
            continue;
        RECT client{};
        GetClientRect(child, &client);
        int room = client.right - client.left;
        if (radio) // the check circle and the gap after it
            room -= GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE);
        if (push) // the button's frame
            room -= 2 * GetSystemMetrics(SM_CXEDGE);
        HDC dc = GetDC(child);
        HGDIOBJ old = SelectObject(dc, HFONT(SendMessageW(child, WM_GETFONT, 0, 0)));
        std::wstringstream lines(Utf16(it.text));
        std::wstring line;
        int widest = 0;
        while (std::getline(lines, line)) {
            SIZE size{};
            GetTextExtentPoint32W(dc, line.c_str(), int(line.size()), &size);
            widest = std::max<int>(widest, size.cx);
        }
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        SelectObject(dc, old);
        ReleaseDC(child, dc);
        std::printf("%d dpi, %s: %s %d of %d px\n", dpi, Utf8(face).c_str(), it.text, widest, room);
        // Measured with the proportional IPA gothic standing in for the
        // template's face, the output-name caption is 88 px in a cell of
        // 86 at 96 dpi (it fits at 144): the stand-in's kana are wider.
        // That one overflow, and no larger, is the stand-in's.
        const bool standIn = Utf8(face) != t->fontFace || StandInFor(face);
        const int allowance =
            standIn && dpi == 96 && std::string(it.text) == "　出力ファイル名" ? 2 : 0;
        EXPECT_LE(widest, room + allowance) << it.text << " at " << dpi << " dpi";
    }
    if (const char* dir = std::getenv("MORVANE_SCREENSHOT_DIR")) {
        const std::string file =
            std::string(dir) + "/dialog_win32_" + std::to_string(dpi) + "dpi.png";
        EXPECT_TRUE(SaveWindowPng(hwnd, file));
    }
}

// The width of text in font, as hwnd draws it.
int Extent(HWND hwnd, HFONT font, const std::string& text) {
    const std::wstring wide = Utf16(text);
    HDC dc = GetDC(hwnd);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The longest texts each display can get (a data size of 999 TB, a
// finished run's "100", a petabyte of bytes) and a count field's ten
// digits show whole in their boxes, from their first character, at this
// prefix's resolution (96 dpi under ctest; tools/test-windows.sh runs the
// *Fit* tests at 120 and 144 dpi too): a display draws a text narrower
// where the dialog's font would cut it, never lower, and a short text
// afterwards in the dialog's font again.
TEST_F(Win32Dialog, DisplayTextsFitTheirBoxes) {
    ShowWindow(hwnd, SW_SHOW);
    PumpUntil(
        hwnd, [] { return false; }, 100);
    const int dpi = ScreenDpi();
    const HFONT dialogFont = HFONT(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    LOGFONTW dialogFace{};
    GetObjectW(dialogFont, sizeof dialogFace, &dialogFace);
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {IDC_TEXT_SIZE, "999T 999G 999M 999K 999"},
        {IDC_TEXT_SIZE, "001G 280M 000K 000"},
        {IDC_CSV_SIZE, "999T 999G 999M 999K 999"},
        {IDC_CSV_SIZE, "001G 153M 000K 000"},
        {IDC_CSV_RECLEN, "549,755,813,631"},
        {IDC_TEXT_RECLEN, "9999999999"},
        {IDC_PERCENT, "100"},
        {IDC_BYTES, "999,999,999,999,999"},
        {IDC_BYTES, "256,000,000"},
        {IDC_TEXT_COUNT, "9999999999"},
        {IDC_CSV_COUNT, "9999999999"},
        {IDC_CSV_FIELDS, "9999999999"},
        {IDC_CSV_FIELDLEN, "9999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.text + " at " + std::to_string(dpi) + " dpi");
        const HWND edit = item(c.id);
        setText(c.id, c.text);
        PumpUntil(
            hwnd, [] { return false; }, 20);
        EXPECT_EQ(text(c.id), c.text);
        RECT room{};
        SendMessageW(edit, EM_GETRECT, 0, LPARAM(&room));
        const HFONT font = HFONT(SendMessageW(edit, WM_GETFONT, 0, 0));
        const int width = Extent(edit, font, c.text);
        std::printf("%d dpi: %s %d of %ld px\n", dpi, c.text, width,
                    long(room.right - room.left - 1));
        // The caret's pixel after the last character is shown too.
        EXPECT_LE(width, room.right - room.left - 1);
        EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
        LOGFONTW face{};
        GetObjectW(font, sizeof face, &face);
        EXPECT_EQ(face.lfHeight, dialogFace.lfHeight);
        setText(c.id, "0");
        EXPECT_EQ(HFONT(SendMessageW(edit, WM_GETFONT, 0, 0)), dialogFont);
    }
    // The displays' texts in place, for the eye (after the fields, whose
    // changes write the size displays afresh).
    if (const char* dir = std::getenv("MORVANE_SCREENSHOT_DIR")) {
        for (const bool displays : {false, true})
            for (const auto& c : cases)
                if (((GetWindowLongW(item(c.id), GWL_STYLE) & ES_READONLY) != 0) == displays)
                    setText(c.id, c.text);
        PumpUntil(
            hwnd, [] { return false; }, 300);
        const std::string file =
            std::string(dir) + "/dialog_win32_" + std::to_string(dpi) + "dpi_longest.png";
        EXPECT_TRUE(SaveWindowPng(hwnd, file));
    }
}

// The "%" label reaches into the percent box by a dialog unit: the label
// draws nothing over the box, whose right edge shows whole.
TEST_F(Win32Dialog, PercentLabelLeavesThePercentBoxWhole) {
    ShowWindow(hwnd, SW_SHOW);
    PumpUntil(
        hwnd, [] { return false; }, 100);
    RECT box{};
    RECT label{};
    GetWindowRect(item(IDC_PERCENT), &box);
    GetWindowRect(item(IDC_PERCENT_LABEL), &label);
    RECT overlap{};
    ASSERT_TRUE(IntersectRect(&overlap, &box, &label)) << "the template changed";
    const HWND labelWindow = item(IDC_PERCENT_LABEL);
    HDC dc = GetDC(labelWindow);
    for (LONG x = overlap.left; x < overlap.right; ++x) {
        POINT p{x, (overlap.top + overlap.bottom) / 2};
        ScreenToClient(labelWindow, &p);
        EXPECT_FALSE(PtVisible(dc, p.x, p.y)) << "x " << x << " at " << ScreenDpi() << " dpi";
    }
    ReleaseDC(labelWindow, dc);
}

} // namespace
