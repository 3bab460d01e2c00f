// What the back ends of the framework share and the program never sees:
// the rules that must read the same on every platform (how a timer's
// period is sped up for tests, how WM_GETTEXT cuts a text), and the seam
// between the framework's own code and a back end: the dialog window each
// back end implements and the few calls each makes its own way. CDialog,
// DDX_Control and AfxWinMain are written once, in framework_common.cpp,
// over that seam. Included only by platform/ sources.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework.h"

struct DialogTemplate;

// A timer period as the back end arms it: elapse divided by the factor of
// SetTimerSpeedupForTesting, at least 1 ms.
UINT TimerPeriodForBackEnd(UINT elapse);

// Copies UTF-8 text as WM_GETTEXT does: at most size - 1 bytes, cut before
// a character that would not fit whole, then a zero; returns the bytes
// copied.
LRESULT CopyTextOut(std::string_view utf8, WPARAM size, char* out);

// --- What each back end implements -----------------------------------------

// A window of a dialog as the program's CWnd reaches it: the dialog's own,
// or one of its controls. Each back end's handle derives from it.
class DialogItemHandle : public WindowHandle {
public:
    // dialog: the dialog object, for the dialog's own window; null for a
    // control, which gets a CWnd of its own.
    DialogItemHandle(int id, CDialog* dialog) : m_id(id), m_dialog(dialog) {
        if (!dialog)
            m_control.Attach(this);
    }
    int ControlId() const final { return m_id; }
    // The CWnd that GetDlgItem returns and OnCtlColor receives; for the
    // dialog's own window, the dialog object.
    CWnd* wrapper() { return m_dialog ? static_cast<CWnd*>(m_dialog) : &m_control; }

private:
    int m_id;
    CDialog* m_dialog;
    CWnd m_control;
};

// The back end's side of one dialog: its window and the controls of its
// template. A CDialog owns one while it has a window and reaches the window
// only through this interface. The base keeps what every back end keeps
// alike: the controls by id in template order, and the members DDX_Control
// bound, which let go of their handles as the window goes.
class DialogWindowBase {
public:
    explicit DialogWindowBase(CDialog* dialog) : m_dialog(dialog) {}
    virtual ~DialogWindowBase() = default;
    DialogWindowBase(const DialogWindowBase&) = delete;
    DialogWindowBase& operator=(const DialogWindowBase&) = delete;

    // The window of dialog, or null when it has none.
    static DialogWindowBase* Of(const CDialog* dialog) {
        return dialog ? dialog->m_window : nullptr;
    }

    // Makes the window and runs the dialog's OnInitDialog as the window
    // system does; a modal window may be made by runModal instead. False
    // when no window could be made. OnInitDialog may destroy the window, and
    // this object with it.
    virtual bool makeWindow(bool modal) = 0;
    // The modal loop of a window made by makeWindow(true), until EndDialog;
    // returns EndDialog's result, or -1 when the window could not be made.
    virtual INT_PTR runModal() = 0;
    // EndDialog's part: a modal loop ends, a modeless window hides.
    virtual void endWith(int result) = 0;
    // CDialog::SetTimer and KillTimer, with the same answers.
    virtual UINT_PTR setTimer(UINT_PTR id, UINT elapse) = 0;
    virtual BOOL killTimer(UINT_PTR id) = 0;
    virtual bool isIconic() const = 0;
    virtual CRect clientRect() const = 0;
    // The taskbar button of the window; null when there is none.
    virtual TaskbarProgress* taskbar() = 0;

    // The control of that id, the first in template order; null when the
    // template has none.
    CWnd* item(int id) const;
    // Binds member to the control of that id until the window goes; false
    // when there is no such control.
    bool bind(int id, CWnd& member);

protected:
    // The dialog object as the window of that handle, and each control as
    // it is made, in template order.
    void attachDialog(WindowHandle* self);
    void addItem(DialogItemHandle* control) { m_items.push_back(control); }
    // As the window goes: the bound members and the dialog object let go of
    // its handles, and the controls are forgotten.
    void releaseItems();

    CDialog* m_dialog;

private:
    std::vector<DialogItemHandle*> m_items;
    std::vector<CWnd*> m_bound;
    WindowHandle* m_self = nullptr;
};

// The back end's window for dialog from its template, not yet made (see
// DialogWindowBase::makeWindow); null when the back end cannot make windows
// now.
DialogWindowBase* MakeDialogWindow(CDialog* dialog, const DialogTemplate& dialogTemplate);

// Runs call on the thread of dialog's window (the user-interface thread)
// and returns its result: there a plain call, from another thread one the
// caller waits for, as SendMessage waits.
int OnDialogThread(const CDialog* dialog, const std::function<int()>& call);

// Shows the box, owned by dialog's window when it has one that can own a
// box, and returns the button pressed. On the user-interface thread.
int ShowDialogMessageBox(const CDialog* dialog, const MessageBoxRequest& request);

// The program file's name without its folder and extension.
std::string ProgramFileName();

// The user-interface library as AfxWinMain holds it for the program's life.
class UserInterface {
public:
    virtual ~UserInterface() = default;
    // The application's name, where the library keeps one of its own.
    virtual void nameApplication(const std::string& name) = 0;
    // The library's message loop, until the program quits.
    virtual void runMessageLoop() = 0;
};

// Sets the library up for a program started as program (its path as the
// system gave it).
std::unique_ptr<UserInterface> StartUserInterface(const char* program);
