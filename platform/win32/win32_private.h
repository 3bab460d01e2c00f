// The Win32 side of a dialog: the dialog manager's window, one handle per
// template control, and the WindowHandle objects through which the
// program's CWnd members reach them. A CDialog owns its DialogWindow,
// which owns its handles; the program never sees this header.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "platform/framework.h"

class DialogWindow;

// A window as the program's CWnd sees it. Every call may come from any
// thread: the messages go through SendMessageW, which the window's own
// thread answers while the caller waits.
class Win32WindowHandle final : public WindowHandle {
public:
    Win32WindowHandle(HWND hwnd, int id, CWnd* wrapper);

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL Enable(BOOL enable) override;
    BOOL Show(int command) override;
    void Focus() override;
    int ControlId() const override { return m_id; }

    HWND hwnd() const { return m_hwnd; }
    // The CWnd that GetDlgItem returns and OnCtlColor receives; for the
    // dialog itself, the dialog object.
    CWnd* wrapper() { return m_wrapper ? m_wrapper : &m_ownWrapper; }

private:
    HWND m_hwnd;
    int m_id;
    CWnd* m_wrapper;
    CWnd m_ownWrapper;
};

class PainterData {
public:
    HWND hwnd = nullptr;
    HDC hdc = nullptr;
    PAINTSTRUCT paint{};
    UINT colourMessage = 0; // the WM_CTLCOLOR... being answered, if any
    HWND colourControl = nullptr;
};

class DialogWindow {
public:
    DialogWindow(CDialog* dialog, bool modal) : m_dialog(dialog), m_modal(modal) {}
    ~DialogWindow();

    // DDX_Control's binding, and EndDialog's result for tests.
    static void Bind(CDialog* dialog, int id, CWnd& control);
    static int EndResult(const CDialog* dialog);
    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd() const { return m_hwnd; }
    bool modal() const { return m_modal; }
    Win32WindowHandle* control(int id) const;
    Win32WindowHandle* byWindow(HWND hwnd) const;
    void bind(CWnd* member) { m_bound.push_back(member); }

    UINT_PTR setTimer(UINT_PTR id, UINT elapse);
    BOOL killTimer(UINT_PTR id);
    void endWith(int result);
    int endResult() const { return m_endResult; }

    // The dialog's colour handler's answer for a control asking with that
    // colour message, with the text colour and mode it set applied to hdc.
    HBRUSH answerColours(UINT message, HDC hdc, HWND control);

private:
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void attach(HWND hwnd);
    void detach();
    void centreInWorkArea();

    CDialog* m_dialog;
    bool m_modal;
    HWND m_hwnd = nullptr;
    std::unique_ptr<Win32WindowHandle> m_self;
    std::vector<std::unique_ptr<Win32WindowHandle>> m_controls;
    std::vector<CWnd*> m_bound;
    std::set<UINT_PTR> m_timers;
    int m_endResult = 0;
};

// Shows the box owned by owner (or by none) on this thread, or hands it to
// the test hook.
int ShowMessageBoxNow(HWND owner, const MessageBoxRequest& request);

// A private message of the dialog: show the MessageBoxRequest in lParam on
// the dialog's own thread and return the button pressed.
constexpr UINT kShowMessageBox = WM_APP + 1;
