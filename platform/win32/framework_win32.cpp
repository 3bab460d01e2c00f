// The framework on Win32 itself: the dialog manager builds the dialog from
// the template table (DialogBoxIndirectParamW), its dialog procedure turns
// messages into the message map's calls, and the controls are the classic
// system ones, reached through SendMessageW. Texts are UTF-8 in the
// program and UTF-16 in every W call made here.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/core/text_utf16.h"
#include "platform/dialog_template.h"
#include "platform/win32/win32_access.h"
#include "platform/win32/win32_private.h"

#include <shobjidl.h>

// --- Windows --------------------------------------------------------------

namespace {

// Whether hwnd is an edit that only shows what the program writes in it.
bool IsDisplay(HWND hwnd) {
    wchar_t name[8] = {};
    return GetClassNameW(hwnd, name, 8) && lstrcmpiW(name, L"Edit") == 0 &&
           (GetWindowLongW(hwnd, GWL_STYLE) & ES_READONLY);
}

// The width of text in font, on the screen of hwnd.
int TextWidth(HWND hwnd, HFONT font, const std::wstring& text) {
    HDC dc = GetDC(hwnd);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

// The narrowest a display's font is drawn, in percent of its width.
constexpr int kNarrowestStretch = 50;

} // namespace

Win32WindowHandle::~Win32WindowHandle() {
    if (m_narrowed)
        DeleteObject(m_narrowed);
}

// The displays' boxes were drawn for the template's face; the face that
// stands in for it, a larger resolution, or a longer text than the box was
// drawn for (a data size of terabytes, a hundred percent) would cut the
// text or scroll it out of sight. As the Qt back end does, the text is
// drawn narrower, at the largest stretch at which it fits the edit's
// formatting rectangle, keeping the font's height and face.
void Win32WindowHandle::fitDisplay(const std::wstring& text) {
    const HFONT dialogFont = HFONT(SendMessageW(GetParent(m_hwnd), WM_GETFONT, 0, 0));
    RECT room{};
    SendMessageW(m_hwnd, EM_GETRECT, 0, LPARAM(&room));
    // The caret's pixel at the end of the text is part of what is shown.
    const int width = room.right - room.left - 1;
    HFONT font = dialogFont;
    if (dialogFont && width > 0 && TextWidth(m_hwnd, dialogFont, text) > width) {
        LOGFONTW face{};
        TEXTMETRICW metrics{};
        HDC dc = GetDC(m_hwnd);
        const HGDIOBJ old = SelectObject(dc, dialogFont);
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(m_hwnd, dc);
        GetObjectW(dialogFont, sizeof face, &face);
        font = nullptr;
        for (int stretch = 99; stretch >= kNarrowestStretch; --stretch) {
            if (font)
                DeleteObject(font);
            face.lfWidth = std::max<LONG>(1, metrics.tmAveCharWidth * stretch / 100);
            font = CreateFontIndirectW(&face);
            if (!font || TextWidth(m_hwnd, font, text) <= width)
                break;
        }
        if (!font)
            font = dialogFont;
    }
    if (font == HFONT(SendMessageW(m_hwnd, WM_GETFONT, 0, 0)))
        return;
    SendMessageW(m_hwnd, WM_SETFONT, WPARAM(font), FALSE);
    if (m_narrowed)
        DeleteObject(m_narrowed);
    m_narrowed = font == dialogFont ? nullptr : font;
}

LRESULT Win32WindowHandle::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT: {
        const std::wstring text = Utf16(lParam ? reinterpret_cast<const char*>(lParam) : "");
        if (!IsDisplay(m_hwnd))
            return SendMessageW(m_hwnd, WM_SETTEXT, 0, LPARAM(text.c_str()));
        // The font and the text together, on the dialog's thread: a run's
        // displays are written from its worker.
        return OnWindowThread(GetParent(m_hwnd), [&] {
            fitDisplay(text);
            return int(SendMessageW(m_hwnd, WM_SETTEXT, 0, LPARAM(text.c_str())));
        });
    }
    case WM_GETTEXT: {
        // The whole text, whatever its length, then cut as UTF-8.
        const LRESULT length = SendMessageW(m_hwnd, WM_GETTEXTLENGTH, 0, 0);
        std::wstring text(std::size_t(std::max<LRESULT>(length, 0)) + 1, L'\0');
        const LRESULT got =
            SendMessageW(m_hwnd, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()));
        text.resize(std::size_t(std::max<LRESULT>(got, 0)));
        return CopyTextOut(Utf8(text), wParam, reinterpret_cast<char*>(lParam));
    }
    default:
        return SendMessageW(m_hwnd, message, wParam, lParam);
    }
}

BOOL Win32WindowHandle::Enable(BOOL enable) {
    // A disabled window that keeps the focus swallows every key, Esc
    // included: the focus moves on to the dialog's next control that takes
    // it (the dialog itself when none does), as it does on other systems.
    if (!enable && ::GetFocus() == m_hwnd) {
        const HWND dialog = ::GetParent(m_hwnd);
        const HWND next = dialog ? ::GetNextDlgTabItem(dialog, m_hwnd, FALSE) : nullptr;
        if (next && next != m_hwnd)
            ::SendMessageW(dialog, WM_NEXTDLGCTL, WPARAM(next), TRUE);
        else if (dialog)
            ::SetFocus(dialog);
    }
    return ::EnableWindow(m_hwnd, enable) ? TRUE : FALSE;
}

BOOL Win32WindowHandle::Show(int command) {
    return ::ShowWindow(m_hwnd, command) ? TRUE : FALSE;
}

void Win32WindowHandle::Focus() {
    ::SetFocus(m_hwnd);
}

HWND WindowOf(const CWnd* window) {
    auto* handle = window ? dynamic_cast<Win32WindowHandle*>(window->GetSafeHwnd()) : nullptr;
    return handle ? handle->hwnd() : nullptr;
}

HWND ControlWindow(const CDialog* dialog, int id) {
    return dialog ? WindowOf(dialog->GetDlgItem(id)) : nullptr;
}

// --- Graphics objects -----------------------------------------------------

CBrush::CBrush(COLORREF color) : m_brush(CreateSolidBrush(color)) {}

CBrush::~CBrush() {
    DeleteObject(m_brush);
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    if (!m_painter || !m_painter->hdc || !icon)
        return FALSE;
    return ::DrawIcon(m_painter->hdc, x, y, icon) ? TRUE : FALSE;
}

CPaintDC::CPaintDC(CWnd* window) {
    if (HWND hwnd = WindowOf(window)) {
        m_painter = new PainterData;
        m_painter->hwnd = hwnd;
        m_painter->hdc = BeginPaint(hwnd, &m_painter->paint);
    }
}

CPaintDC::~CPaintDC() {
    if (m_painter)
        EndPaint(m_painter->hwnd, &m_painter->paint);
    delete m_painter;
}

// --- The dialog window ----------------------------------------------------

DialogWindowBase* MakeDialogWindow(CDialog* dialog, const DialogTemplate& t) {
    return new DialogWindow(dialog, t);
}

// The dialog manager reads the template in memory only while it makes the
// window, so each of the two ways of making one lays it out afresh.
bool DialogWindow::makeWindow(bool modal) {
    m_modal = modal;
    if (modal)
        return true; // runModal makes it in the dialog manager's own loop
    const std::vector<WORD> memory = BuildDialogTemplate(m_template);
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                      reinterpret_cast<LPCDLGTEMPLATEW>(memory.data()), nullptr,
                                      Procedure, LPARAM(this)) != nullptr;
}

INT_PTR DialogWindow::runModal() {
    const std::vector<WORD> memory = BuildDialogTemplate(m_template);
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                   reinterpret_cast<LPCDLGTEMPLATEW>(memory.data()), nullptr,
                                   Procedure, LPARAM(this));
}

DialogWindow::~DialogWindow() {
    if (m_hwnd && !m_modal)
        ::DestroyWindow(m_hwnd);
    detach();
}

Win32WindowHandle* DialogWindow::byWindow(HWND hwnd) const {
    if (m_self && m_self->hwnd() == hwnd)
        return m_self.get();
    for (const auto& c : m_controls)
        if (c->hwnd() == hwnd)
            return c.get();
    return nullptr;
}

void DialogWindow::attach(HWND hwnd) {
    m_hwnd = hwnd;
    m_self = std::make_unique<Win32WindowHandle>(hwnd, 0, m_dialog);
    attachDialog(m_self.get());
    // The children in creation order are the template's items in order;
    // the template gives each its id, IDC_STATIC included.
    std::size_t index = 0;
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id =
            index < m_template.itemCount ? m_template.items[index].id : GetDlgCtrlID(child);
        m_controls.push_back(std::make_unique<Win32WindowHandle>(child, id, nullptr));
        addItem(m_controls.back().get());
        ++index;
    }
}

void DialogWindow::detach() {
    m_taskbar.release();
    releaseItems();
    m_controls.clear();
    m_self.reset();
    m_timers.clear();
    m_hwnd = nullptr;
}

void DialogWindow::centreInWorkArea() {
    RECT area{}, window{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) || !GetWindowRect(m_hwnd, &window))
        return;
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;
    SetWindowPos(m_hwnd, nullptr, std::max<int>(x, area.left), std::max<int>(y, area.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT_PTR DialogWindow::setTimer(UINT_PTR id, UINT elapse) {
    if (!m_hwnd || !::SetTimer(m_hwnd, id, TimerPeriodForBackEnd(elapse), nullptr))
        return 0;
    m_timers.insert(id);
    return id;
}

BOOL DialogWindow::killTimer(UINT_PTR id) {
    // Only a timer this dialog armed and has not killed counts as running.
    if (!m_hwnd || m_timers.erase(id) == 0)
        return FALSE;
    ::KillTimer(m_hwnd, id);
    return TRUE;
}

void DialogWindow::endWith(int result) {
    if (!m_hwnd)
        return;
    if (m_modal)
        ::EndDialog(m_hwnd, result);
    else
        ::ShowWindow(m_hwnd, SW_HIDE);
}

HBRUSH DialogWindow::answerColours(UINT message, HDC hdc, HWND control) {
    Win32WindowHandle* asking = byWindow(control);
    CDC dc;
    PainterData data;
    data.hdc = hdc;
    data.colourMessage = message;
    data.colourControl = control;
    dc.m_painter = &data;
    const UINT type = message - WM_CTLCOLORMSGBOX;
    CWnd* wnd = message == WM_CTLCOLORDLG ? m_dialog : (asking ? asking->wrapper() : nullptr);
    const HBRUSH brush = m_dialog->DispatchCtlColor(&dc, wnd, type);
    if (dc.m_textColor)
        ::SetTextColor(hdc, *dc.m_textColor);
    if (dc.m_bkMode)
        ::SetBkMode(hdc, *dc.m_bkMode);
    dc.m_painter = nullptr;
    return brush;
}

INT_PTR CALLBACK DialogWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* window = reinterpret_cast<DialogWindow*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, LONG_PTR(window));
        window->attach(hwnd);
        window->centreInWorkArea();
    }
    auto* window = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!window || !window->m_hwnd)
        return FALSE;
    return window->handle(message, wParam, lParam);
}

INT_PTR DialogWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return m_dialog->OnInitDialog();
    case WM_COMMAND:
        m_dialog->DispatchCommand(short(LOWORD(wParam)), HIWORD(wParam));
        return TRUE;
    case WM_TIMER:
        m_dialog->DispatchTimer(wParam);
        return TRUE;
    case WM_PAINT:
        m_dialog->DispatchPaint();
        return TRUE;
    case WM_QUERYDRAGICON:
        return INT_PTR(m_dialog->DispatchQueryDragIcon());
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return INT_PTR(answerColours(message, HDC(wParam), HWND(lParam)));
    case kCallOnDialogThread:
        // A dialog procedure hands a message's result back through
        // DWLP_MSGRESULT.
        SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT,
                          (*reinterpret_cast<const std::function<int()>*>(lParam))());
        return TRUE;
    case WM_NCDESTROY:
        SetWindowLongPtrW(m_hwnd, DWLP_USER, 0);
        detach();
        return FALSE;
    default:
        return FALSE;
    }
}

// --- The taskbar button ---------------------------------------------------

Win32Taskbar::~Win32Taskbar() {
    release();
}

void Win32Taskbar::SetState(TaskbarState state) {
    deliver({true, state, 0, 0});
}

void Win32Taskbar::SetValue(int completed, int total) {
    deliver({false, TaskbarState::None, completed, total});
}

void Win32Taskbar::deliver(const Call& call) {
    if (HWND hwnd = m_window.hwnd())
        OnWindowThread(hwnd, [&] {
            apply(call);
            return 0;
        });
}

void Win32Taskbar::apply(const Call& call) {
    HWND hwnd = m_window.hwnd();
    if (!hwnd)
        return;
    // Made on first use, on the dialog's thread, in its apartment; tried
    // once: where the shell offers none, the button shows nothing.
    if (!m_tried) {
        m_tried = true;
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        m_comStarted = SUCCEEDED(com);
        ITaskbarList3* list = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ITaskbarList3, reinterpret_cast<void**>(&list)))) {
            if (SUCCEEDED(list->HrInit()))
                m_list = list;
            else
                list->Release();
        }
    }
    if (!m_list)
        return;
    if (!call.isState) {
        m_list->SetProgressValue(hwnd, ULONGLONG(std::max(call.completed, 0)),
                                 ULONGLONG(std::max(call.total, 1)));
        return;
    }
    TBPFLAG flag = TBPF_NOPROGRESS;
    if (call.state == TaskbarState::Normal)
        flag = TBPF_NORMAL;
    else if (call.state == TaskbarState::Error)
        flag = TBPF_ERROR;
    m_list->SetProgressState(hwnd, flag);
}

void Win32Taskbar::release() {
    if (m_list) {
        if (HWND hwnd = m_window.hwnd())
            m_list->SetProgressState(hwnd, TBPF_NOPROGRESS);
        m_list->Release();
        m_list = nullptr;
    }
    if (m_comStarted)
        CoUninitialize();
    m_comStarted = false;
    m_tried = false;
}

bool DialogWindow::isIconic() const {
    return m_hwnd && ::IsIconic(m_hwnd);
}

CRect DialogWindow::clientRect() const {
    RECT r{};
    if (m_hwnd)
        ::GetClientRect(m_hwnd, &r);
    return CRect{r.left, r.top, r.right, r.bottom};
}

// --- CDialog's default handling -------------------------------------------

void CDialog::OnPaint() {
    // Validates the face; the dialog manager has filled it already.
    CPaintDC dc(this);
}

HBRUSH CDialog::OnCtlColor(CDC* dc, CWnd*, UINT type) {
    // The system's colours and brush, as the window procedure's default
    // answer sets them in the context.
    const PainterData* data = dc ? dc->m_painter : nullptr;
    const HWND hwnd = DialogWindow::HwndOf(this);
    if (!data || !hwnd)
        return nullptr;
    return HBRUSH(DefWindowProcW(hwnd, WM_CTLCOLORMSGBOX + type, WPARAM(data->hdc),
                                 LPARAM(data->colourControl)));
}

int OnWindowThread(HWND hwnd, const std::function<int()>& call) {
    if (hwnd && GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId())
        return int(SendMessageW(hwnd, kCallOnDialogThread, 0, LPARAM(&call)));
    return call();
}

int OnDialogThread(const CDialog* dialog, const std::function<int()>& call) {
    return OnWindowThread(DialogWindow::HwndOf(dialog), call);
}

int ShowDialogMessageBox(const CDialog* dialog, const MessageBoxRequest& request) {
    return MessageBoxW(DialogWindow::HwndOf(dialog), Utf16(request.text).c_str(),
                       Utf16(request.caption).c_str(), request.type);
}

int DialogWindow::EndResult(const CDialog* dialog) {
    return dialog && dialog->m_ended ? dialog->m_endResult : 0;
}

int EndResultForTesting(const CDialog* dialog) {
    return DialogWindow::EndResult(dialog);
}

// --- Application ----------------------------------------------------------

HICON CWinApp::LoadIcon(UINT id) const {
    // A shared resource icon at the system's icon size; never destroyed.
    return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
}

std::string ProgramFileName() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    name = name.substr(0, name.find_last_of(L'.'));
    return Utf8(name);
}

namespace {
class Win32UserInterface final : public UserInterface {
public:
    Win32UserInterface() {
        // The progress bar's class, which the template names.
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
    }
    // Windows keeps no name of an application's own.
    void nameApplication(const std::string&) override {}
    void runMessageLoop() override {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
};
} // namespace

std::unique_ptr<UserInterface> StartUserInterface(const char*) {
    // The system knows the program by its module, not by argv.
    return std::make_unique<Win32UserInterface>();
}
