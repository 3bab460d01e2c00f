// The parts of the framework that are the same on every back end: the
// application object's bookkeeping, the dialog's routing of what its
// window raises through the message map, and the test seams' settings.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/backend.h"

// --- Application ----------------------------------------------------------

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(const char* appName) : m_appName(appName ? appName : "") {
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

CWinApp* AfxGetApp() {
    return g_app;
}

// --- Dialogs --------------------------------------------------------------

CDialog::CDialog(UINT templateId, CWnd*) : m_templateId(templateId) {}

CDialog::~CDialog() {
    DestroyWindow();
}

BOOL CDialog::OnInitDialog() {
    CDataExchange dx(this);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::DispatchCommand(int id, UINT code) {
    MessageArgs args;
    if (DispatchToMap(WM_COMMAND, code, UINT(id), args))
        return;
    if (code == BN_CLICKED && id == IDOK)
        OnOK();
    else if (code == BN_CLICKED && id == IDCANCEL)
        OnCancel();
}

void CDialog::DispatchTimer(UINT_PTR id) {
    MessageArgs args{.timerId = id};
    DispatchToMap(WM_TIMER, 0, 0, args);
}

void CDialog::DispatchPaint() {
    MessageArgs args;
    if (!DispatchToMap(WM_PAINT, 0, 0, args))
        OnPaint();
}

HCURSOR CDialog::DispatchQueryDragIcon() {
    MessageArgs args;
    DispatchToMap(WM_QUERYDRAGICON, 0, 0, args);
    return args.cursor;
}

void CDialog::DispatchWindowLost() {
    OnWindowLost();
}

void CDialog::OnWindowLost() {
    EndDialog(IDCANCEL);
}

HBRUSH CDialog::DispatchCtlColor(CDC* dc, CWnd* control, UINT type) {
    MessageArgs args{.dc = dc, .control = control, .colourType = type};
    if (DispatchToMap(WM_CTLCOLOR_ANY, 0, 0, args))
        return args.brush;
    return OnCtlColor(dc, control, type);
}

// --- Test seams and shared rules -------------------------------------------

namespace {
std::function<int(const MessageBoxRequest&)>& MessageBoxHook() {
    static std::function<int(const MessageBoxRequest&)> hook;
    return hook;
}
unsigned g_timerSpeedup = 1;
std::atomic<TaskbarProgress*> g_taskbarRecorder{nullptr};
} // namespace

void SetTaskbarProgressForTesting(TaskbarProgress* recorder) {
    g_taskbarRecorder.store(recorder);
}

void CDialog::SetProgressBarState(TaskbarState state) {
    TaskbarProgress* recorder = g_taskbarRecorder.load();
    if (TaskbarProgress* taskbar = recorder ? recorder : BackEndTaskbar())
        taskbar->SetState(state);
}

void CDialog::SetProgressBarValue(int completed, int total) {
    TaskbarProgress* recorder = g_taskbarRecorder.load();
    if (TaskbarProgress* taskbar = recorder ? recorder : BackEndTaskbar())
        taskbar->SetValue(completed, total);
}

void SetMessageBoxHookForTesting(std::function<int(const MessageBoxRequest&)> hook) {
    MessageBoxHook() = std::move(hook);
}

const std::function<int(const MessageBoxRequest&)>& MessageBoxHookForBackEnd() {
    return MessageBoxHook();
}

void SetTimerSpeedupForTesting(unsigned factor) {
    g_timerSpeedup = factor ? factor : 1;
}

UINT TimerPeriodForBackEnd(UINT elapse) {
    return std::max<UINT>(1, elapse / g_timerSpeedup);
}

LRESULT CopyTextOut(std::string_view utf8, WPARAM size, char* out) {
    if (size == 0 || !out)
        return 0;
    std::size_t n = std::min<std::size_t>(utf8.size(), std::size_t(size - 1));
    while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(out, utf8.data(), n);
    out[n] = '\0';
    return LRESULT(n);
}

MessageBoxRequest MakeMessageBoxRequest(LPCSTR text, LPCSTR caption, UINT type,
                                        const std::string& fallbackName) {
    MessageBoxRequest request{text ? text : "", "", type};
    if (caption)
        request.caption = caption;
    else if (CWinApp* app = AfxGetApp(); app && !app->m_appName.empty())
        request.caption = app->m_appName;
    else
        request.caption = fallbackName;
    return request;
}
