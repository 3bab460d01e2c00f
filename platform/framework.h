// The application framework the dialog is written against: an application
// object, a modal dialog built from a template, message maps, control
// colouring, timers and message boxes. It mirrors the small part of the
// Windows framework this program uses. Two back ends implement it: Win32
// itself (platform/win32) and Qt Widgets (platform/qt); neither one's
// types appear here beyond the Windows types of wintypes.h, so the
// program's own code builds unchanged on both.
//
// Threads: everything here runs on the user-interface thread, except what
// CWnd (platform/wnd.h) sends from a worker and MessageBox, which
// are delivered to the user-interface thread synchronously.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/wnd.h"

using INT_PTR = std::intptr_t;

// --- Graphics objects -----------------------------------------------------

// A solid brush. Its colour is what a control asking OnCtlColor fills its
// background with.
class CBrush {
public:
    explicit CBrush(COLORREF color);
    ~CBrush();
    CBrush(const CBrush&) = delete;
    CBrush& operator=(const CBrush&) = delete;
    operator HBRUSH() const { return m_brush; }

private:
    HBRUSH m_brush;
};

struct CRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class PainterData;

// A device context: what OnCtlColor sets up for a control, and what
// OnPaint draws into.
class CDC {
public:
    CDC() = default;
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // The control draws its text in this colour instead of the system's.
    void SetTextColor(COLORREF color) { m_textColor = color; }
    // TRANSPARENT draws text over the control's own fill, the only mode
    // the program asks for.
    void SetBkMode(int mode) { m_bkMode = mode; }
    // Draws the icon at 32 x 32 pixels; FALSE outside a paint context.
    BOOL DrawIcon(int x, int y, HICON icon);

protected:
    PainterData* m_painter = nullptr;

private:
    friend class CDialog;
    friend class DialogWindow;
    std::optional<COLORREF> m_textColor; // none: the system's
    std::optional<int> m_bkMode;         // none: the system's
};

// Paint context of a window while it handles WM_PAINT.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
};

// --- Message maps ---------------------------------------------------------

class CCmdTarget;

// A message's arguments in the form the handlers take them. The window
// fills in what its message carries; a colour handler's answer comes back
// in brush.
struct MessageArgs {
    UINT_PTR timerId = 0;
    CDC* dc = nullptr;
    CWnd* control = nullptr;
    UINT colourType = 0;
    HBRUSH brush = nullptr;
    HCURSOR cursor = nullptr; // a drag icon handler's answer
};

// The message value that stands for every control-colour message.
constexpr UINT WM_CTLCOLOR_ANY = 0x0019;

struct MessageMapEntry {
    UINT message;
    UINT code; // notification code, for WM_COMMAND
    UINT id;   // control id, for WM_COMMAND
    // Calls the entry's handler on the object the map belongs to; null
    // ends the map.
    void (*handler)(CCmdTarget* target, MessageArgs& args);
};

struct MessageMap {
    const MessageMap* (*base)(); // null for the root
    const MessageMapEntry* entries;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    virtual const MessageMap* GetMessageMap() const { return GetThisMessageMap(); }
    static const MessageMap* GetThisMessageMap();

protected:
    // Runs the first entry for the message (for WM_COMMAND: for its code
    // and id), looking in this class's map, then in its bases' maps. False
    // when no entry takes it.
    bool DispatchToMap(UINT message, UINT code, UINT id, MessageArgs& args);
};

#define DECLARE_MESSAGE_MAP()                                                                      \
public:                                                                                            \
    static const MessageMap* GetThisMessageMap();                                                  \
    const MessageMap* GetMessageMap() const override;                                              \
                                                                                                   \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const MessageMap* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const MessageMap* theClass::GetThisMessageMap() {                                              \
        using ThisClass = theClass;                                                                \
        using TheBaseClass = baseClass;                                                            \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, nullptr }                                                                           \
    }                                                                                              \
    ;                                                                                              \
    static const MessageMap map = {&TheBaseClass::GetThisMessageMap, &entries[0]};                 \
    return &map;                                                                                   \
    }

// One entry whose handler runs call with t the target, a its arguments.
#define MESSAGE_MAP_ENTRY_(message, code, id, call)                                                \
    {UINT(message), UINT(code), UINT(id), [](CCmdTarget* t, MessageArgs& a) {                      \
         (void)a;                                                                                  \
         call;                                                                                     \
     }},

#define ON_BN_CLICKED(id, memberFn)                                                                \
    MESSAGE_MAP_ENTRY_(WM_COMMAND, BN_CLICKED, id, static_cast<ThisClass*>(t)->memberFn())
#define ON_EN_CHANGE(id, memberFn)                                                                 \
    MESSAGE_MAP_ENTRY_(WM_COMMAND, EN_CHANGE, id, static_cast<ThisClass*>(t)->memberFn())
#define ON_WM_PAINT() MESSAGE_MAP_ENTRY_(WM_PAINT, 0, 0, static_cast<ThisClass*>(t)->OnPaint())
#define ON_WM_QUERYDRAGICON()                                                                      \
    MESSAGE_MAP_ENTRY_(WM_QUERYDRAGICON, 0, 0,                                                     \
                       a.cursor = static_cast<ThisClass*>(t)->OnQueryDragIcon())
#define ON_WM_TIMER()                                                                              \
    MESSAGE_MAP_ENTRY_(WM_TIMER, 0, 0, static_cast<ThisClass*>(t)->OnTimer(a.timerId))
#define ON_WM_CTLCOLOR()                                                                           \
    MESSAGE_MAP_ENTRY_(WM_CTLCOLOR_ANY, 0, 0,                                                      \
                       a.brush =                                                                   \
                           static_cast<ThisClass*>(t)->OnCtlColor(a.dc, a.control, a.colourType))

// --- Application ----------------------------------------------------------

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The icon group of that id at the system's standard icon size; null
    // when there is none. The handle is shared: the program never destroys
    // it, and it stays valid until the application ends.
    HICON LoadIcon(UINT id) const;

    CWnd* m_pMainWnd = nullptr;
    // The program file's name without its extension unless given.
    std::string m_appName;
};

CWinApp* AfxGetApp();

// The program's entry: sets up the user-interface library, runs the one
// application object's InitInstance and, as that returns FALSE, ends.
// No command-line argument is read by the program.
int AfxWinMain(int argc, char** argv);

// --- Taskbar --------------------------------------------------------------

// What a window's taskbar button shows of a long task, as Windows' taskbar
// draws it: nothing, the task's progress, or the progress of a task that
// failed (in the error colour).
enum class TaskbarState { None, Normal, Error };

// Where a dialog's taskbar progress goes: the back end's taskbar, or a
// test's recorder (SetTaskbarProgressForTesting).
class TaskbarProgress {
public:
    virtual ~TaskbarProgress() = default;
    virtual void SetState(TaskbarState state) = 0;
    // completed of total, shown in the Normal and Error states.
    virtual void SetValue(int completed, int total) = 0;
};

// --- Dialogs --------------------------------------------------------------

class CDataExchange {
public:
    explicit CDataExchange(CWnd* dialog) : m_pDlgWnd(dialog) {}
    CWnd* m_pDlgWnd;
};

// Binds control to the dialog's control of that id until the dialog's
// window is destroyed.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

class DialogWindowBase; // the back end's side of a dialog

// A dialog built from a template. The window, not the object, answers
// messages: SendMessage on the dialog takes WM_SETICON and WM_COMMAND (the
// command a control would raise); WM_ICONERASEBKGND has nothing to erase,
// the face is already filled. Of the controls, edits take WM_SETTEXT and
// WM_GETTEXT, radio buttons BM_SETCHECK and BM_GETCHECK, the progress bar
// PBM_SETRANGE and PBM_SETPOS (which returns the previous position).
class CDialog : public CWnd, public CCmdTarget {
public:
    // The dialog has no owner: parent is accepted and not used, and the
    // window centres on the screen.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the dialog from its template, centres it, runs OnInitDialog
    // and a modal loop until EndDialog; returns EndDialog's result, or -1
    // when the dialog could not be created.
    virtual INT_PTR DoModal();
    // Creates the dialog and runs OnInitDialog without a modal loop of its
    // own: the caller's event loop drives it. EndDialog then hides it.
    // Returns FALSE on failure.
    BOOL Create();
    // Destroys the window created by Create or DoModal; the controls are
    // detached from their members.
    void DestroyWindow();
    virtual BOOL OnInitDialog();
    void EndDialog(int result);
    // The dialog's window was destroyed by something other than the dialog
    // (another program, through the window system): nobody can see or use
    // it any more, and
    // its message boxes stand on their own. The default ends the dialog
    // with IDCANCEL at once.
    virtual void OnWindowLost();

    // The control of that id, or null. The object lives as long as the
    // dialog's window.
    CWnd* GetDlgItem(int id) const;

    // Timers arrive as WM_TIMER through the message map. proc must be null.
    // Setting an id that runs restarts it with the new period.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* proc);
    // FALSE when no timer of that id was running.
    BOOL KillTimer(UINT_PTR id);

    // Modal message box owned by this dialog, shown on the user-interface
    // thread whichever thread asks. type carries the buttons (MB_OK or
    // MB_YESNO); returns the button pressed: IDOK, or IDYES / IDNO. Null
    // caption: the application's name.
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);

    BOOL IsIconic() const;
    void GetClientRect(CRect* rect) const;

    // The dialog's button on the taskbar as a progress display, as MFC's
    // frame windows offer it: its state, and its value (completed of
    // total). Any thread may call them; they have taken effect when they
    // return. Windows' taskbar draws them (ITaskbarList3); the Qt back end
    // has no taskbar of its own to draw on and shows nothing.
    void SetProgressBarState(TaskbarState state);
    void SetProgressBarValue(int completed, int total);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();
    // Default painting and default control colouring.
    void OnPaint();
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT type);

private:
    friend class DialogWindowBase;
    friend class DialogWindow; // each back end's own dialog window
    // What the window raises, each through the message map and, when no
    // entry takes it, the default handling.
    void DispatchCommand(int id, UINT code);
    void DispatchTimer(UINT_PTR id);
    void DispatchPaint();
    // The drag icon of the minimised dialog; null: the system's own.
    HCURSOR DispatchQueryDragIcon();
    void DispatchWindowLost();
    HBRUSH DispatchCtlColor(CDC* dc, CWnd* control, UINT type);

    BOOL CreateFromTemplate(bool modal);
    UINT m_templateId;
    DialogWindowBase* m_window = nullptr;
    int m_endResult = 0;
    bool m_ended = false;
};

class CDialogEx : public CDialog {
public:
    using CDialog::CDialog;
};

// --- Test seams -----------------------------------------------------------

// While set, every message box is handed to this function instead of being
// shown; its result is the button pressed. It runs on the user-interface
// thread at the moment the box would open.
struct MessageBoxRequest {
    std::string text;
    std::string caption;
    UINT type;
};
void SetMessageBoxHookForTesting(std::function<int(const MessageBoxRequest&)> hook);

// While set, the taskbar calls of every dialog go to recorder, on the
// calling thread, instead of to the back end's taskbar. Null: the back
// end's again.
void SetTaskbarProgressForTesting(TaskbarProgress* recorder);

// Timer periods are divided by this factor (1 by default), so tests can
// run the dialog's timing faster without changing its logic.
void SetTimerSpeedupForTesting(unsigned factor);
