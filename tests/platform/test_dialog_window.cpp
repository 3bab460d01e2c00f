// A dialog built from the program's template: its controls, keyboard
// rules, notifications, colours and texts, seen through real widgets.
#include <QAbstractButton>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>

#include "platform_fixture.h"

class TestDialogWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { PinLocale(); }

    void controlsFollowTheTemplate();
};

void TestDialogWindow::controlsFollowTheTemplate() {
    OpenDialog d;
    const DialogTemplate* t = FindDialogTemplate(IDD_MAIN_DIALOG);
    QVERIFY(t);
    QCOMPARE(t->itemCount, std::size_t(38));
    QCOMPARE(d.window()->windowTitle(), QString::fromUtf8(t->caption));
    QCOMPARE(d.dlg->initCalls, 1);

    // The focus chain, which Tab follows, holds the template's items in
    // template order, kind by kind.
    std::vector<QWidget*> widgets;
    for (QWidget* w = d.window()->nextInFocusChain(); w != d.window(); w = w->nextInFocusChain())
        widgets.push_back(w);
    QCOMPARE(widgets.size(), std::size_t(38));
    for (std::size_t i = 0; i < t->itemCount; ++i) {
        const DialogItemTemplate& item = t->items[i];
        QWidget* w = widgets[i];
        const QByteArray cls(item.windowClass);
        const DWORD type = item.style & BS_TYPEMASK;
        const char* expected = cls == "EDIT"                ? "QLineEdit"
                               : cls == "STATIC"            ? "QLabel"
                               : cls == "msctls_progress32" ? "QProgressBar"
                               : type == BS_GROUPBOX        ? "QGroupBox"
                               : type == BS_AUTORADIOBUTTON ? "QRadioButton"
                                                            : "QPushButton";
        QVERIFY2(w->inherits(expected),
                 qPrintable(QString("item %1 is %2").arg(i + 1).arg(w->metaObject()->className())));
        if (item.id != IDC_STATIC)
            QCOMPARE(ControlWidget(d.dlg.get(), item.id), w);
        QCOMPARE(w->isEnabled(), !(item.style & WS_DISABLED));
        // Only the exit button, hidden by OnInitDialog, is not shown.
        QCOMPARE(w->isVisible(), item.id != IDCANCEL);
    }

    char text[64];
    QCOMPARE(d.dlg->GetDlgItem(IDC_TEXT_ALNUM)->GetWindowText(text, sizeof text), 9);
    QCOMPARE(QString::fromUtf8(text), QString::fromUtf8("英数字"));
    auto* makeText = qobject_cast<QPushButton*>(d.control(IDC_MAKE_TEXT));
    QCOMPARE(makeText->text(), QString::fromUtf8("TEXTファイル\n作成"));
    QCOMPARE(QApplication::focusWidget(), makeText);
}

QTEST_MAIN(TestDialogWindow)
#include "test_dialog_window.moc"
