// The Qt side of a dialog: one top-level widget per dialog, one widget per
// template control, and the WindowHandle objects through which the
// program's CWnd members reach them. A CDialog owns its DialogWindow, which
// owns its handles; the program never sees this header.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QDialog>
#include <QLineEdit>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/backend.h"

class QButtonGroup;
class QTimer;
class DialogWindow;
struct DialogItemTemplate;
struct DialogTemplate;

// A window as the program's CWnd sees it. Every call may come from any
// thread; the work is done on the user-interface thread (see OnGuiThread).
// A handle lives exactly as long as its window.
class QtWindowHandle final : public DialogItemHandle {
public:
    enum class Kind { Dialog, Edit, PushButton, Radio, GroupBox, Static, Progress };

    QtWindowHandle(Kind kind, int id, DWORD style, QWidget* widget, DialogWindow* owner);

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL Enable(BOOL enable) override;
    BOOL Show(int command) override;
    void Focus() override;

    Kind kind() const { return m_kind; }
    DWORD style() const { return m_style; }
    QWidget* widget() const { return m_widget; }

private:
    // The one place where a window message becomes a typed call on the
    // widget (user-interface thread).
    LRESULT Receive(UINT message, WPARAM wParam, LPARAM lParam);

    Kind m_kind;
    DWORD m_style;
    QWidget* m_widget;
    DialogWindow* m_owner;
};

// An edit control. ES_NUMBER refuses typed keys that would insert anything
// but a digit, as Windows does; pasted text passes unchecked, also as
// Windows does, which is why this is not a validator.
class EditWidget : public QLineEdit {
public:
    EditWidget(QWidget* parent, bool numberOnly) : QLineEdit(parent), m_numberOnly(numberOnly) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_numberOnly;
};

class DialogWindow : public QDialog, public DialogWindowBase, private QAbstractNativeEventFilter {
public:
    DialogWindow(CDialog* dialog, const DialogTemplate& dialogTemplate);
    ~DialogWindow() override;

    // The window of a dialog, or null.
    static DialogWindow* Of(const CDialog* dialog) {
        return static_cast<DialogWindow*>(DialogWindowBase::Of(dialog));
    }

    bool makeWindow(bool modal) override;
    INT_PTR runModal() override;
    void endWith(int result) override;
    UINT_PTR setTimer(UINT_PTR id, UINT elapse) override;
    BOOL killTimer(UINT_PTR id) override;
    bool isIconic() const override { return isMinimized(); }
    CRect clientRect() const override { return CRect{0, 0, width(), height()}; }
    // Qt offers no taskbar progress on any desktop it runs this dialog on.
    TaskbarProgress* taskbar() override { return nullptr; }

    CDialog* dialog() const { return m_dialog; }

    // Raises a control's notification (or a command) to the dialog.
    void command(int id, UINT code);
    // The dialog's colour handler's answer for a control (or its own face)
    // asking with that colour type: its brush and the text colour it set.
    struct Colours {
        HBRUSH brush;
        std::optional<COLORREF> text;
    };
    Colours askColours(CWnd* asking, UINT type);
    // Asks for the colours of a control as it stands now and applies the
    // answer to the widget's palette.
    void applyColours(QtWindowHandle& handle);
    // WM_SETICON: returns the icon that slot held.
    HICON setIcon(bool big, HICON icon);

    // The native window was destroyed by someone else: from here on
    // nothing is shown, and the dialog is told once.
    void windowLost();
    bool isLost() const { return m_lost; }

    // Qt's own ways of ending a dialog become the commands Windows sends,
    // so only the message map decides whether the dialog ends.
    void reject() override;
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void createControl(const DialogItemTemplate& item, QButtonGroup*& radios);
    void centreOnScreen();
    // Watches the window system's events for the destruction of this
    // window by another client (X11 DestroyNotify); lets every event
    // through.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    std::unique_ptr<QtWindowHandle> m_self;
    std::vector<std::unique_ptr<QtWindowHandle>> m_controls;
    std::map<UINT_PTR, QTimer*> m_timers;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    bool m_ending = false;
    bool m_lost = false;
};
