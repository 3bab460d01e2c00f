// A CMorvaneDlg on Qt's offscreen platform, created with Create() so the
// test's own event loop drives it, with message boxes answered at once and
// recorded, the run timer sped up, and output files in a folder of its own
// (TMPDIR points there while the dialog opens, so the default paths do too).
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialog/morvane_dlg.h"
#include "dialog_front/gen_settings.h"
#include "dialog_front/run_front.h"
#include "platform/qt/qt_access.h"
#include "tests/dialog_front/shared_state.h"

struct RecordedBox {
    std::string text;
    std::string caption;
};

// The dialog with its timer ticks observed: each WM_TIMER is recorded,
// with whether a run was still going, before the dialog handles it.
class ObservedDlg : public CMorvaneDlg {
public:
    struct Tick {
        UINT_PTR id;
        bool runGoing;
    };
    std::vector<Tick> ticks;

protected:
    void OnTimer(UINT_PTR id) {
        ticks.push_back({id, RunState.active.load() == 1 || RunState.running.load() == 1});
        CMorvaneDlg::OnTimer(id);
    }
    DECLARE_MESSAGE_MAP()
};

// Header-only test support: each test program includes this once.
BEGIN_MESSAGE_MAP(ObservedDlg, CMorvaneDlg)
ON_WM_TIMER()
END_MESSAGE_MAP()

// Lets the event loop run until done() or the time is up; true when done.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class DialogFixture {
public:
    // speedup divides every timer period of the dialog.
    explicit DialogFixture(unsigned speedup = 20) {
        QLocale::setDefault(QLocale::c());
        ResetSharedState();
        SetTimerSpeedupForTesting(speedup);
        SetMessageBoxHookForTesting([this](const MessageBoxRequest& box) {
            boxes.push_back({box.text, box.caption});
            if (onBox)
                onBox(box);
            return (box.type & 0xF) == MB_YESNO ? yesNoAnswer : IDOK;
        });
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", folder.path().toUtf8());
        dlg = std::make_unique<ObservedDlg>();
        created = dlg->Create() != FALSE;
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
    }

    ~DialogFixture() {
        // A worker still running would write into a destroyed dialog.
        PumpUntil([] { return RunState.active.load() == 0; });
        if (dlg) { // a test may have destroyed it already
            dlg->DestroyWindow();
            dlg.reset();
        }
        SetMessageBoxHookForTesting(nullptr);
        SetTimerSpeedupForTesting(1);
        ResetSharedState();
    }

    DialogFixture(const DialogFixture&) = delete;
    DialogFixture& operator=(const DialogFixture&) = delete;

    QWidget* widget(int id) const { return ControlWidget(dlg.get(), id); }
    QWidget* window() const { return DialogWidget(dlg.get()); }
    CWnd* item(int id) const { return dlg->GetDlgItem(id); }

    std::string text(int id) const {
        char buffer[1024];
        item(id)->GetWindowText(buffer, int(sizeof buffer));
        return buffer;
    }
    // WM_SETTEXT, which raises EN_CHANGE on an edit as typing does.
    void setText(int id, const std::string& value) const { item(id)->SetWindowText(value.c_str()); }
    // Replaces a field's text the way a user pastes it: select all, then
    // Ctrl+V, which the digit-only fields let through.
    void paste(int id, const std::string& value) const {
        auto* edit = qobject_cast<QLineEdit*>(widget(id));
        edit->setFocus();
        edit->selectAll();
        QApplication::clipboard()->setText(QString::fromStdString(value));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
    bool enabled(int id) const { return widget(id)->isEnabled(); }
    bool checked(int id) const { return item(id)->SendMessage(BM_GETCHECK) == BST_CHECKED; }
    QProgressBar* progress() const { return qobject_cast<QProgressBar*>(widget(IDC_PROGRESS)); }
    int progressPos() const { return progress()->value(); }
    // The command a click, Enter or a shortcut would deliver.
    void command(int id, UINT code = BN_CLICKED) const {
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, int(code)), 0);
    }
    // EndDialog's result, 0 while the dialog has not ended.
    int endResult() const { return qobject_cast<QDialog*>(window())->result(); }

    std::string path(const std::string& name) const {
        return (folder.path() + "/" + QString::fromStdString(name)).toStdString();
    }

    bool waitForBoxes(std::size_t count, int timeoutMs = 30000) const {
        return PumpUntil([&] { return boxes.size() >= count; }, timeoutMs);
    }

    QTemporaryDir folder;
    std::unique_ptr<ObservedDlg> dlg;
    bool created = false;
    std::vector<RecordedBox> boxes;
    // Runs inside the hook, while the box would be open.
    std::function<void(const MessageBoxRequest&)> onBox;
    // The answer to a Yes/No box.
    int yesNoAnswer = IDNO;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}
