// The Win32 side of a dialog: the dialog manager's window, one handle per
// template control, and the WindowHandle objects through which the
// program's CWnd members reach them. A CDialog owns its DialogWindow,
// which owns its handles; the program never sees this header.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/backend.h"

struct ITaskbarList3;
class DialogWindow;

// The dialog's taskbar button, through the shell's ITaskbarList3. Calls
// from another thread are sent to the dialog's thread, where the shell's
// object lives; one that cannot be had (no shell, no taskbar) makes every
// call do nothing.
class Win32Taskbar final : public TaskbarProgress {
public:
    explicit Win32Taskbar(DialogWindow& window) : m_window(window) {}
    ~Win32Taskbar() override;
    void SetState(TaskbarState state) override;
    void SetValue(int completed, int total) override;

    struct Call {
        bool isState;
        TaskbarState state;
        int completed, total;
    };
    // Makes call on the dialog's thread.
    void apply(const Call& call);
    // Lets go of the shell's object, as the window goes.
    void release();

private:
    void deliver(const Call& call);

    DialogWindow& m_window;
    ITaskbarList3* m_list = nullptr;
    bool m_tried = false;
    bool m_comStarted = false;
};

// A window as the program's CWnd sees it. Every call may come from any
// thread: the messages go through SendMessageW, which the window's own
// thread answers while the caller waits.
class Win32WindowHandle final : public DialogItemHandle {
public:
    // dialog: the dialog object, for the dialog's own window.
    Win32WindowHandle(HWND hwnd, int id, CDialog* dialog)
        : DialogItemHandle(id, dialog), m_hwnd(hwnd) {}
    ~Win32WindowHandle() override;
    Win32WindowHandle(const Win32WindowHandle&) = delete;
    Win32WindowHandle& operator=(const Win32WindowHandle&) = delete;

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL Enable(BOOL enable) override;
    BOOL Show(int command) override;
    void Focus() override;

    HWND hwnd() const { return m_hwnd; }

private:
    // A read-only display (an edit that takes no input) given text: the
    // font in which text fits its box, set before the text. On the
    // window's own thread.
    void fitDisplay(const std::wstring& text);

    HWND m_hwnd;
    // The dialog's font drawn narrower, while a display's text needs it.
    HFONT m_narrowed = nullptr;
};

class PainterData {
public:
    HWND hwnd = nullptr;
    HDC hdc = nullptr;
    PAINTSTRUCT paint{};
    UINT colourMessage = 0; // the WM_CTLCOLOR... being answered, if any
    HWND colourControl = nullptr;
};

class DialogWindow final : public DialogWindowBase {
public:
    DialogWindow(CDialog* dialog, const DialogTemplate& dialogTemplate)
        : DialogWindowBase(dialog), m_template(dialogTemplate) {}
    // A modeless window still standing is destroyed with its object.
    ~DialogWindow() override;

    bool makeWindow(bool modal) override;
    INT_PTR runModal() override;
    void endWith(int result) override;
    UINT_PTR setTimer(UINT_PTR id, UINT elapse) override;
    BOOL killTimer(UINT_PTR id) override;
    bool isIconic() const override;
    CRect clientRect() const override;
    TaskbarProgress* taskbar() override { return m_hwnd ? &m_taskbar : nullptr; }

    // The window of a dialog, or null.
    static HWND HwndOf(const CDialog* dialog) {
        auto* window = static_cast<DialogWindow*>(DialogWindowBase::Of(dialog));
        return window ? window->hwnd() : nullptr;
    }
    // EndDialog's result for tests.
    static int EndResult(const CDialog* dialog);
    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd() const { return m_hwnd; }
    Win32WindowHandle* byWindow(HWND hwnd) const;

    // The dialog's colour handler's answer for a control asking with that
    // colour message, with the text colour and mode it set applied to hdc.
    HBRUSH answerColours(UINT message, HDC hdc, HWND control);

private:
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void attach(HWND hwnd);
    void detach();
    void centreInWorkArea();

    const DialogTemplate& m_template;
    bool m_modal = false;
    HWND m_hwnd = nullptr;
    std::unique_ptr<Win32WindowHandle> m_self;
    std::vector<std::unique_ptr<Win32WindowHandle>> m_controls;
    std::set<UINT_PTR> m_timers;
    Win32Taskbar m_taskbar{*this};
};

// Runs call on the thread of the window hwnd (on this one when there is no
// window) and returns its result; from another thread the call is sent
// there, and the sender waits.
int OnWindowThread(HWND hwnd, const std::function<int()>& call);

// A private message of the dialog: run the std::function<int()> in lParam
// on the dialog's own thread and answer its result.
constexpr UINT kCallOnDialogThread = WM_APP + 1;
