// The Qt side of a dialog: one top-level widget per dialog, one widget per
// template control, and the WindowHandle objects through which the
// program's CWnd members reach them. A CDialog owns its DialogWindow; the
// program never sees this header.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include <map>
#include <memory>
#include <vector>

#include "platform/qt/framework.h"

class QButtonGroup;
class QTimer;
class DialogWindow;

// A window as the program's CWnd sees it. Every call may come from any
// thread; the work is done on the user-interface thread (see OnGuiThread).
// The object outlives its widget: once the dialog is destroyed its handles
// stay behind as inert shells, so a worker still holding one gets a
// harmless zero instead of touching freed memory.
class QtWindowHandle final : public WindowHandle {
public:
    enum class Kind { Dialog, Edit, PushButton, Radio, GroupBox, Static, Progress };

    QtWindowHandle(Kind kind, int id, DWORD style, DWORD exStyle, QWidget* widget,
                   DialogWindow* owner);

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL Enable(BOOL enable) override;
    BOOL Show(int command) override;
    void Focus() override;
    BOOL IsEnabled() const override;
    BOOL IsVisible() const override;
    int ControlId() const override { return m_id; }

    Kind kind() const { return m_kind; }
    DWORD style() const { return m_style; }
    QWidget* widget() const { return m_widget; }
    // The CWnd that GetDlgItem returns and OnCtlColor receives.
    CWnd* wrapper() { return &m_wrapper; }
    // Cuts the handle loose from its widget and dialog (user-interface
    // thread only); every later call does nothing.
    void Retire();

    // The message as the control itself handles it (user-interface thread).
    LRESULT HandleHere(UINT message, WPARAM wParam, LPARAM lParam);

private:
    Kind m_kind;
    int m_id;
    DWORD m_style;
    DWORD m_exStyle;
    QPointer<QWidget> m_widget;
    DialogWindow* m_owner;
    CWnd m_wrapper;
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

class DialogWindow : public QDialog {
public:
    DialogWindow(CDialog* dialog, const DialogTemplate& dialogTemplate);
    ~DialogWindow() override;

    QtWindowHandle* selfHandle() const { return m_self; }
    // The first control of that id, or null.
    QtWindowHandle* control(int id) const;
    QtWindowHandle* handleOfWidget(const QWidget* widget) const;
    const std::vector<QtWindowHandle*>& controls() const { return m_controls; }

    // Sends WM_COMMAND(id, code) from control (may be null) to the dialog.
    void command(int id, UINT code, QtWindowHandle* control);
    // Asks the dialog for the colours of a control (or of its own face)
    // and applies the answer to the widget's palette.
    void applyColours(QtWindowHandle* handle);
    // Gives the focus to the first visible, enabled tab stop.
    void focusFirstTabStop();
    void centreOnScreen();

    // The dialog's own messages that the window handles by default.
    LRESULT defaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    UINT_PTR setTimer(UINT_PTR id, UINT elapse);
    BOOL killTimer(UINT_PTR id);
    void endWith(int result);
    void bind(CWnd* member) { m_bound.push_back(member); }
    // Detaches every member and retires every handle.
    void detachAll();

    CDialog* dialog() const { return m_dialog; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

public:
    void reject() override;
    void accept() override;

private:
    void createControl(const DialogItemTemplate& item, int group);

    CDialog* m_dialog;
    QtWindowHandle* m_self = nullptr;
    std::vector<QtWindowHandle*> m_controls;
    std::map<int, QButtonGroup*> m_radioGroups;
    std::map<UINT_PTR, QTimer*> m_timers;
    std::vector<CWnd*> m_bound;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    bool m_ending = false;
};
