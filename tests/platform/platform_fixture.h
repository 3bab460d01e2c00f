// A small dialog over the program's real template that records every
// command, colour request and timer tick that reaches its message map.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <memory>
#include <vector>

#include "platform/framework.h"
#include "platform/qt/qt_access.h"
#include "res/resource.h"

struct Command {
    int id;
    UINT code;
    bool operator==(const Command&) const = default;
};

struct ColourRequest {
    int id; // control id, 0 for the dialog's own face
    UINT type;
    bool operator==(const ColourRequest&) const = default;
};

inline char* toString(const Command& c) {
    return QTest::toString(QByteArray::number(c.id) + "/" + QByteArray::number(c.code));
}

class RecordingDialog : public CDialogEx {
public:
    RecordingDialog() : CDialogEx(IDD_MAIN_DIALOG) {}

    std::vector<Command> commands;
    std::vector<ColourRequest> colours;
    std::vector<UINT_PTR> ticks;
    int initCalls = 0;
    bool hideExit = true;
    // What OnCtlColor answers: a brush per colour type, and a text colour.
    CBrush editBrush{RGB(255, 255, 255)};
    CBrush staticBrush{RGB(0, 0, 0)};
    CBrush dialogBrush{RGB(255, 255, 255)};
    COLORREF staticText = RGB(0, 255, 0);
    // Called from the timer handler, e.g. to kill the timer.
    std::function<void(UINT_PTR)> onTimer;

    CEdit m_textCount;
    CEdit m_textPath;
    CEdit m_percent;
    CProgressCtrl m_progress;
    CButton m_textAlnum;
    CButton m_csvAlnum;

    void clear() {
        commands.clear();
        colours.clear();
    }

    // Handlers that ran on a thread other than the user-interface thread.
    int offThread = 0;

    template <int Id> void Clicked() { record({Id, BN_CLICKED}); }
    template <int Id> void Changed() { record({Id, EN_CHANGE}); }
    void record(Command c) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offThread;
        commands.push_back(c);
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_TEXT_COUNT, m_textCount);
        DDX_Control(pDX, IDC_TEXT_PATH, m_textPath);
        DDX_Control(pDX, IDC_PERCENT, m_percent);
        DDX_Control(pDX, IDC_PROGRESS, m_progress);
        DDX_Control(pDX, IDC_TEXT_ALNUM, m_textAlnum);
        DDX_Control(pDX, IDC_CSV_ALNUM, m_csvAlnum);
    }
    BOOL OnInitDialog() override {
        CDialogEx::OnInitDialog();
        ++initCalls;
        if (hideExit)
            GetDlgItem(IDCANCEL)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_MAKE_TEXT)->SetFocus();
        return FALSE;
    }
    void OnTimer(UINT_PTR id) {
        ticks.push_back(id);
        if (onTimer)
            onTimer(id);
    }
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type) {
        const int id = type == CTLCOLOR_DLG ? 0 : wnd->GetDlgCtrlID();
        colours.push_back({id, type});
        switch (type) {
        case CTLCOLOR_DLG:
            return dialogBrush;
        case CTLCOLOR_STATIC:
            dc->SetTextColor(staticText);
            dc->SetBkMode(TRANSPARENT);
            return staticBrush;
        default:
            return editBrush;
        }
    }

    DECLARE_MESSAGE_MAP()
};

// Opens a RecordingDialog, shown and active, and closes it at the end.
struct OpenDialog {
    std::unique_ptr<RecordingDialog> dlg = std::make_unique<RecordingDialog>();
    OpenDialog() {
        if (!dlg->Create())
            qFatal("the dialog could not be created");
        QWidget* w = DialogWidget(dlg.get());
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            qWarning("the dialog did not become active");
    }
    ~OpenDialog() { dlg->DestroyWindow(); }
    QWidget* window() const { return DialogWidget(dlg.get()); }
    QWidget* control(int id) const { return ControlWidget(dlg.get(), id); }
};

// EndDialog's result, 0 while the dialog has not ended.
inline int EndResult(const CDialog& dlg) {
    return qobject_cast<QDialog*>(DialogWidget(&dlg))->result();
}

inline void PinLocale() {
    QLocale::setDefault(QLocale::c());
}

// Each test program is one translation unit, so the map lives here.
BEGIN_MESSAGE_MAP(RecordingDialog, CDialogEx)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
ON_BN_CLICKED(IDOK, Clicked<IDOK>)
ON_BN_CLICKED(IDCANCEL, Clicked<IDCANCEL>)
ON_BN_CLICKED(IDC_MAKE_TEXT, Clicked<IDC_MAKE_TEXT>)
ON_BN_CLICKED(IDC_TEXT_DIGITS, Clicked<IDC_TEXT_DIGITS>)
ON_BN_CLICKED(IDC_TEXT_LETTERS, Clicked<IDC_TEXT_LETTERS>)
ON_BN_CLICKED(IDC_TEXT_ALNUM, Clicked<IDC_TEXT_ALNUM>)
ON_BN_CLICKED(IDC_CSV_DIGITS, Clicked<IDC_CSV_DIGITS>)
ON_BN_CLICKED(IDC_CSV_LETTERS, Clicked<IDC_CSV_LETTERS>)
ON_BN_CLICKED(IDC_CSV_ALNUM, Clicked<IDC_CSV_ALNUM>)
ON_EN_CHANGE(IDC_TEXT_COUNT, Changed<IDC_TEXT_COUNT>)
ON_EN_CHANGE(IDC_TEXT_RECLEN, Changed<IDC_TEXT_RECLEN>)
ON_EN_CHANGE(IDC_TEXT_PATH, Changed<IDC_TEXT_PATH>)
END_MESSAGE_MAP()
