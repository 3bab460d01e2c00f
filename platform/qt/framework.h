// The application framework the dialog is written against: an application
// object, a modal dialog built from a template, message maps, control
// colouring, timers and message boxes. It mirrors the small part of the
// Windows framework this program uses and is implemented on Qt Widgets;
// no Qt type appears here, so the program's own code stays free of it.
//
// Threads: everything here runs on the user-interface thread, except what
// CWnd (platform/core/wnd.h) sends from a worker, which the window delivers
// to the user-interface thread synchronously.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/wnd.h"

using INT_PTR = std::intptr_t;

// --- Graphics objects -----------------------------------------------------

struct BrushData;
using HBRUSH = const BrushData*;

// A solid brush. Its colour is what a control asking OnCtlColor fills its
// background with.
class CBrush {
public:
    explicit CBrush(COLORREF color);
    ~CBrush();
    CBrush(const CBrush&) = delete;
    CBrush& operator=(const CBrush&) = delete;
    operator HBRUSH() const { return m_brush; }
    COLORREF GetColor() const;

private:
    BrushData* m_brush;
};
// The colour of a brush handle; black for a null handle.
COLORREF BrushColor(HBRUSH brush);

struct IconData;
using HICON = IconData*;
using HCURSOR = IconData*;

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
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }
    // True once SetTextColor has been called: the control then draws its
    // text in that colour instead of the system's.
    bool TextColorSet() const { return m_textColorSet; }
    BOOL DrawIcon(int x, int y, HICON icon);
    // Resets to the system's defaults, as the framework's default
    // colouring leaves a context.
    void ResetToDefaults(COLORREF systemText);

protected:
    PainterData* m_painter = nullptr;

private:
    COLORREF m_textColor = RGB(0, 0, 0);
    int m_bkMode = OPAQUE;
    bool m_textColorSet = false;
};

// Paint context of a window while it handles WM_PAINT.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;

private:
    CWnd* m_window;
};

constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
int GetSystemMetrics(int index);

// --- Resources ------------------------------------------------------------

// One control of a dialog template. windowClass is "EDIT", "BUTTON",
// "STATIC" or "msctls_progress32"; text is UTF-8 and may hold "\n".
struct DialogItemTemplate {
    int id;
    const char* windowClass;
    const char* text;
    short x, y, cx, cy; // dialog units
    DWORD style;
    DWORD exStyle;
};

struct DialogTemplate {
    UINT id;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy; // dialog units
    const char* caption;
    const char* fontFace;
    int pointSize;
    int weight;
    bool italic;
    int charset;
    const DialogItemTemplate* items;
    std::size_t itemCount;
};

// The program's own resources, defined by the resource library linked into
// the program (as resources are linked into a Windows executable).
// Each returns null when there is no resource of that id.
const DialogTemplate* FindDialogTemplate(UINT id);
// Paths, in Qt's resource system, of the images of an icon group, largest
// first; count receives their number.
const char* const* FindIconImages(UINT id, std::size_t* count);

// --- Message maps ---------------------------------------------------------

class CCmdTarget;
class CWnd;

enum class MessageSignature {
    End,
    Command,   // void OnX()              WM_COMMAND of one id and code
    Paint,     // void OnPaint()          WM_PAINT
    QueryIcon, // HCURSOR OnQueryDragIcon()
    Timer,     // void OnTimer(UINT_PTR)  WM_TIMER
    CtlColor,  // HBRUSH OnCtlColor(CDC*, CWnd*, UINT)  every WM_CTLCOLOR*
};

// The message value that stands for every control-colour message.
constexpr UINT WM_CTLCOLOR_ANY = 0x0019;

struct MessageMapEntry {
    UINT message;
    UINT code; // notification code, for WM_COMMAND
    UINT id;   // control id, for WM_COMMAND
    MessageSignature signature;
    // One of these is set, as signature says. Each calls the handler on the
    // object the map belongs to.
    void (*command)(CCmdTarget* target);
    HCURSOR (*queryIcon)(CCmdTarget* target);
    void (*timer)(CCmdTarget* target, UINT_PTR id);
    HBRUSH (*ctlColor)(CCmdTarget* target, CDC* dc, CWnd* control, UINT type);
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries; // ends with a MessageSignature::End entry
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    virtual const MessageMap* GetMessageMap() const { return GetThisMessageMap(); }
    static const MessageMap* GetThisMessageMap();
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
    { 0, 0, 0, MessageSignature::End, nullptr, nullptr, nullptr, nullptr }                         \
    }                                                                                              \
    ;                                                                                              \
    static const MessageMap map = {&TheBaseClass::GetThisMessageMap, &entries[0]};                 \
    return &map;                                                                                   \
    }

#define ON_COMMAND_CODE_(code_, id_, memberFn)                                                     \
    {WM_COMMAND,                                                                                   \
     UINT(code_),                                                                                  \
     UINT(id_),                                                                                    \
     MessageSignature::Command,                                                                    \
     [](CCmdTarget* t) { static_cast<ThisClass*>(t)->memberFn(); },                                \
     nullptr,                                                                                      \
     nullptr,                                                                                      \
     nullptr},
#define ON_BN_CLICKED(id, memberFn) ON_COMMAND_CODE_(BN_CLICKED, id, memberFn)
#define ON_EN_CHANGE(id, memberFn) ON_COMMAND_CODE_(EN_CHANGE, id, memberFn)
#define ON_WM_PAINT()                                                                              \
    {WM_PAINT,                                                                                     \
     0,                                                                                            \
     0,                                                                                            \
     MessageSignature::Paint,                                                                      \
     [](CCmdTarget* t) { static_cast<ThisClass*>(t)->OnPaint(); },                                 \
     nullptr,                                                                                      \
     nullptr,                                                                                      \
     nullptr},
#define ON_WM_QUERYDRAGICON()                                                                      \
    {WM_QUERYDRAGICON,                                                                             \
     0,                                                                                            \
     0,                                                                                            \
     MessageSignature::QueryIcon,                                                                  \
     nullptr,                                                                                      \
     [](CCmdTarget* t) { return static_cast<ThisClass*>(t)->OnQueryDragIcon(); },                  \
     nullptr,                                                                                      \
     nullptr},
#define ON_WM_TIMER()                                                                              \
    {WM_TIMER,                                                                                     \
     0,                                                                                            \
     0,                                                                                            \
     MessageSignature::Timer,                                                                      \
     nullptr,                                                                                      \
     nullptr,                                                                                      \
     [](CCmdTarget* t, UINT_PTR id) { static_cast<ThisClass*>(t)->OnTimer(id); },                  \
     nullptr},
#define ON_WM_CTLCOLOR()                                                                           \
    {WM_CTLCOLOR_ANY,                                                                              \
     0,                                                                                            \
     0,                                                                                            \
     MessageSignature::CtlColor,                                                                   \
     nullptr,                                                                                      \
     nullptr,                                                                                      \
     nullptr,                                                                                      \
     [](CCmdTarget* t, CDC* dc, CWnd* w, UINT type) {                                              \
         return static_cast<ThisClass*>(t)->OnCtlColor(dc, w, type);                               \
     }},

// --- Application ----------------------------------------------------------

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The icon group of that id at the system's standard icon size; null
    // when there is none. The handle is shared and never destroyed.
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

// --- Dialogs --------------------------------------------------------------

class CDataExchange {
public:
    explicit CDataExchange(CWnd* dialog) : m_pDlgWnd(dialog) {}
    CWnd* m_pDlgWnd;
};

// Binds control to the dialog's control of that id.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

class DialogWindow; // the Qt side of a dialog

class CDialog : public CWnd, public CCmdTarget {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the dialog from its template, centres it, runs OnInitDialog
    // and a modal loop until EndDialog; returns EndDialog's result, or -1
    // when the dialog could not be created.
    virtual INT_PTR DoModal();
    // Creates the dialog and runs OnInitDialog without a modal loop of its
    // own: the caller's event loop drives it (tests use this). EndDialog
    // then hides it and records the result. Returns FALSE on failure.
    BOOL Create();
    // Destroys the window created by Create or DoModal; the controls are
    // detached from their members.
    void DestroyWindow();
    // EndDialog's result, or 0 while the dialog has not ended.
    int GetEndResult() const;
    virtual BOOL OnInitDialog();
    void EndDialog(int result);

    // The control of that id, or null. The object lives as long as the
    // dialog's window.
    CWnd* GetDlgItem(int id) const;
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // Timers arrive as WM_TIMER through the message map. proc must be null.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* proc);
    BOOL KillTimer(UINT_PTR id);

    // Modal message box owned by this dialog; returns the button pressed
    // (IDOK for MB_OK). Null caption: the application's name.
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);

    BOOL IsIconic() const;
    void GetClientRect(CRect* rect) const;

    // Delivers a message to this dialog as the window would: through the
    // message map chain, then the default handling. Used by the Qt side
    // and by tests.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    using CWnd::SendMessage;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();
    // Default painting and default control colouring.
    void OnPaint();
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT type);

private:
    friend class DialogWindow;
    BOOL CreateFromTemplate(bool modal);
    UINT m_templateId;
    CWnd* m_parent;
    DialogWindow* m_window = nullptr;
    int m_endResult = 0;
    bool m_ended = false;
};

class CDialogEx : public CDialog {
public:
    using CDialog::CDialog;
};

// --- Message boxes --------------------------------------------------------

// Test seam: while set, every message box is handed to this function
// instead of being shown; its result is the button pressed. It runs on the
// user-interface thread at the moment the box would open.
struct MessageBoxRequest {
    std::string text;
    std::string caption;
    UINT type;
};
void SetMessageBoxHookForTesting(std::function<int(const MessageBoxRequest&)> hook);

// Test seam: timer periods are divided by this factor (1 by default), so
// tests can run the dialog's timing faster without changing its logic.
void SetTimerSpeedupForTesting(unsigned factor);
