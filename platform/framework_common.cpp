// The parts of the framework that are the same on every back end: the
// application object and the program's entry, the dialog's life and calls
// forwarded to the back end's window, its routing of what that window
// raises through the message map, and the test seams' settings. A back end
// adds only its DialogWindowBase and the few calls backend.h lists.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "platform/backend.h"
#include "platform/dialog_template.h"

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

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    // The program takes no arguments: the library sees the program only.
    const char* program = argc > 0 && argv && argv[0] ? argv[0] : app ? app->m_appName.c_str() : "";
    const std::unique_ptr<UserInterface> library = StartUserInterface(program);
    if (!app)
        return 0;
    if (app->m_appName.empty())
        app->m_appName = ProgramFileName();
    library->nameApplication(app->m_appName);

    if (app->InitInstance())
        library->runMessageLoop();
    app->ExitInstance();
    return 0;
}

// --- The back end's dialog window -----------------------------------------

CWnd* DialogWindowBase::item(int id) const {
    for (DialogItemHandle* control : m_items)
        if (control->ControlId() == id)
            return control->wrapper();
    return nullptr;
}

bool DialogWindowBase::bind(int id, CWnd& member) {
    CWnd* control = item(id);
    if (!control)
        return false;
    member.Attach(control->GetSafeHwnd());
    m_bound.push_back(&member);
    return true;
}

void DialogWindowBase::attachDialog(WindowHandle* self) {
    m_self = self;
    m_dialog->Attach(self);
}

void DialogWindowBase::releaseItems() {
    // The members and the dialog object outlive the window and its handles:
    // unbound, they are inert from here on.
    for (CWnd* member : m_bound)
        member->Detach();
    m_bound.clear();
    if (m_self && m_dialog->GetSafeHwnd() == m_self)
        m_dialog->Detach();
    m_self = nullptr;
    m_items.clear();
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    auto* dialog = pDX ? dynamic_cast<CDialog*>(pDX->m_pDlgWnd) : nullptr;
    if (DialogWindowBase* window = DialogWindowBase::Of(dialog))
        window->bind(id, control);
}

// --- Dialogs --------------------------------------------------------------

CDialog::CDialog(UINT templateId, CWnd*) : m_templateId(templateId) {}

CDialog::~CDialog() {
    DestroyWindow();
}

BOOL CDialog::Create() {
    return CreateFromTemplate(false);
}

BOOL CDialog::CreateFromTemplate(bool modal) {
    if (m_window)
        return TRUE;
    const DialogTemplate* t = FindDialogTemplate(m_templateId);
    if (!t)
        return FALSE;
    m_ended = false;
    m_endResult = 0;
    m_window = MakeDialogWindow(this, *t);
    if (m_window && !m_window->makeWindow(modal))
        delete std::exchange(m_window, nullptr);
    // OnInitDialog may have destroyed the window.
    return m_window != nullptr;
}

INT_PTR CDialog::DoModal() {
    if (!CreateFromTemplate(true))
        return -1;
    const INT_PTR result = m_window->runModal();
    DestroyWindow();
    return result;
}

void CDialog::DestroyWindow() {
    delete std::exchange(m_window, nullptr);
}

void CDialog::EndDialog(int result) {
    m_ended = true;
    m_endResult = result;
    if (m_window)
        m_window->endWith(result);
}

CWnd* CDialog::GetDlgItem(int id) const {
    return m_window ? m_window->item(id) : nullptr;
}

UINT_PTR CDialog::SetTimer(UINT_PTR id, UINT elapse, void*) {
    return m_window ? m_window->setTimer(id, elapse) : 0;
}

BOOL CDialog::KillTimer(UINT_PTR id) {
    return m_window ? m_window->killTimer(id) : FALSE;
}

namespace {
std::function<int(const MessageBoxRequest&)>& MessageBoxHook() {
    static std::function<int(const MessageBoxRequest&)> hook;
    return hook;
}

// The box a dialog asks for: caption given, or else the application's
// name, or else the program file's name.
MessageBoxRequest MakeMessageBoxRequest(LPCSTR text, LPCSTR caption, UINT type) {
    MessageBoxRequest request{text ? text : "", "", type};
    if (caption)
        request.caption = caption;
    else if (CWinApp* app = AfxGetApp(); app && !app->m_appName.empty())
        request.caption = app->m_appName;
    else
        request.caption = ProgramFileName();
    return request;
}
} // namespace

int CDialog::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    const MessageBoxRequest request = MakeMessageBoxRequest(text, caption, type);
    // The box belongs to the user-interface thread, whoever asks; there a
    // test's hook, when one is set, answers in its place.
    return OnDialogThread(this, [&] {
        const auto& hook = MessageBoxHook();
        return hook ? hook(request) : ShowDialogMessageBox(this, request);
    });
}

BOOL CDialog::IsIconic() const {
    return m_window && m_window->isIconic();
}

void CDialog::GetClientRect(CRect* rect) const {
    if (rect)
        *rect = m_window ? m_window->clientRect() : CRect{};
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
unsigned g_timerSpeedup = 1;
std::atomic<TaskbarProgress*> g_taskbarRecorder{nullptr};
} // namespace

void SetTaskbarProgressForTesting(TaskbarProgress* recorder) {
    g_taskbarRecorder.store(recorder);
}

namespace {
// The test's recorder when one is set, else the window's taskbar button.
TaskbarProgress* TaskbarOf(DialogWindowBase* window) {
    if (TaskbarProgress* recorder = g_taskbarRecorder.load())
        return recorder;
    return window ? window->taskbar() : nullptr;
}
} // namespace

void CDialog::SetProgressBarState(TaskbarState state) {
    if (TaskbarProgress* taskbar = TaskbarOf(m_window))
        taskbar->SetState(state);
}

void CDialog::SetProgressBarValue(int completed, int total) {
    if (TaskbarProgress* taskbar = TaskbarOf(m_window))
        taskbar->SetValue(completed, total);
}

void SetMessageBoxHookForTesting(std::function<int(const MessageBoxRequest&)> hook) {
    MessageBoxHook() = std::move(hook);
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
