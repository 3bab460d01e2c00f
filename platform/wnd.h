// Window objects as the program's code sees them: a CWnd is a thin wrapper
// around a window that some user-interface back end owns. The back end is
// reached only through the WindowHandle interface, whose every call is
// synchronous: when it returns, the window has done what was asked, even
// when the caller runs on another thread (the back end then delivers the
// call to the window's own thread and waits, as SendMessage does).
//
// The header itself names no Qt type: the back end behind WindowHandle is
// the Qt layer's own business. A CWnd with no window attached does nothing
// and reports failure.
#pragma once

#include "platform/wintypes.h"

// One window of a user-interface back end. A handle lives as long as its
// window: whoever holds one must be done with it before the window goes.
class WindowHandle {
public:
    virtual ~WindowHandle() = default;

    // Delivers a window message and returns its result. Text messages use
    // narrow UTF-8 text: WM_SETTEXT takes a zero-terminated string in
    // lParam; WM_GETTEXT copies at most wParam - 1 bytes, never splitting a
    // character, plus a terminating zero into the buffer in lParam and
    // returns the byte count.
    virtual LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Enables or disables the window; returns TRUE when it was disabled.
    virtual BOOL Enable(BOOL enable) = 0;
    // SW_HIDE hides the window, any other command shows it; returns TRUE
    // when it was visible.
    virtual BOOL Show(int command) = 0;
    virtual void Focus() = 0;
    virtual int ControlId() const = 0;
};

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Binds this object to a window (or to none). The object never owns it.
    void Attach(WindowHandle* window) { m_hWnd = window; }
    WindowHandle* Detach();
    WindowHandle* GetSafeHwnd() const { return m_hWnd; }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // Returns TRUE once the window holds the text.
    BOOL SetWindowText(LPCSTR text);
    // Copies at most maxCount - 1 bytes and a terminating zero; returns
    // the number of bytes copied (0 with no window).
    int GetWindowText(LPSTR buffer, int maxCount) const;
    // Returns TRUE when the window was disabled before.
    BOOL EnableWindow(BOOL enable = TRUE);
    // Returns TRUE when the window was visible before.
    BOOL ShowWindow(int command);
    CWnd* SetFocus();
    int GetDlgCtrlID() const;

    WindowHandle* m_hWnd = nullptr;
};

class CEdit : public CWnd {
public:
    void SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max, 0); }
};

// Buttons and the progress bar are driven by their messages
// (BM_SETCHECK, BM_GETCHECK, PBM_SETRANGE, PBM_SETPOS).
class CButton : public CWnd {};
class CProgressCtrl : public CWnd {};
