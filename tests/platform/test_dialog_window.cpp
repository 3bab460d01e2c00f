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

#include <QFontInfo>
#include <QKeyEvent>

#include <algorithm>
#include <cstring>

#include "platform/dialog_template.h"
#include "platform/qt/dialog_units.h"

#include "platform_fixture.h"

// Drives real dialogs built from the program's template with key, mouse and framework messages,
// and compares the widgets with what the dialog recorded. Each test opens a dialog of its own, so
// no commands or colour requests pass from one to the next. Opening already causes requests and
// can cause commands, so tests that compare an exact list either clear the recorder first or count
// from the opening on purpose. A slot ending in _data fills the table for the slot of the same
// name, which then runs once per row.
class TestDialogWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls it once before the first test, so the dialogs are built under the C locale and
    // not the machine's.
    void initTestCase() { PinLocale(); }

    void controlsFollowTheTemplate();
    void sizeComesFromTheFontsDialogUnits();
    void tabWrapsAroundSkippingTheHiddenButton();
    void radioTriosAreIndependent();
    void keyboardCommands_data();
    void keyboardCommands();
    void closeBoxIssuesCancelAndKeepsTheDialog();
    void defaultHandlersEndTheDialog();
    void numberEditRefusesTypedLettersButTakesPaste();
    void limitTextCountsCharacters();
    void editChangeNotifications();
    void colourRequestsByKind();
    void disablingAnEditAsksAgainAndRepaints();
    void getTextNeverSplitsACharacter_data();
    void getTextNeverSplitsACharacter();
    void progressBarMessages();
};

namespace {
// The framework hands text over as UTF-8 bytes in a caller's buffer; 300 bytes are ample for the
// short texts used here.
QString Text(const CWnd* w) {
    char buffer[300];
    w->GetWindowText(buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

// Types text that QTest's key tables do not cover, one key event per
// character as an input method would deliver it.
void TypeText(QWidget* w, const QString& text) {
    // A QChar is one UTF-16 unit, so a character outside the basic plane would arrive as two
    // halves; the text typed here has none. The key code is 0, so the event's text alone carries
    // the input, and sendEvent returns only once the edit has handled it.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}
} // namespace

void TestDialogWindow::controlsFollowTheTemplate() {
    OpenDialog d;
    const DialogTemplate* t = FindDialogTemplate(IDD_MAIN_DIALOG);
    QVERIFY(t);
    // The count is tied to the template: adding or removing an item means changing it here, in the
    // widget count below and in the total of colour requests in colourRequestsByKind.
    QCOMPARE(t->itemCount, std::size_t(38));
    QCOMPARE(d.window()->windowTitle(), QString::fromUtf8(t->caption));
    QCOMPARE(d.dlg->initCalls, 1);

    // The focus chain, which Tab follows, holds the template's items in
    // template order, kind by kind.
    std::vector<QWidget*> widgets;
    // The chain is a ring that leads back to the window itself, which ends the loop.
    for (QWidget* w = d.window()->nextInFocusChain(); w != d.window(); w = w->nextInFocusChain())
        widgets.push_back(w);
    // QCOMPARE leaves the function on failure, so a short list never reaches the indexing by
    // template position below.
    QCOMPARE(widgets.size(), std::size_t(38));
    for (std::size_t i = 0; i < t->itemCount; ++i) {
        const DialogItemTemplate& item = t->items[i];
        QWidget* w = widgets[i];
        const QByteArray cls(item.windowClass);
        // These low style bits name a button kind only for buttons; in other classes they mean
        // something else. That is why the class names are tested first and the type last.
        const DWORD type = item.style & BS_TYPEMASK;
        const char* expected = cls == "EDIT"                ? "QLineEdit"
                               : cls == "STATIC"            ? "QLabel"
                               : cls == "msctls_progress32" ? "QProgressBar"
                               : type == BS_GROUPBOX        ? "QGroupBox"
                               : type == BS_AUTORADIOBUTTON ? "QRadioButton"
                                                            : "QPushButton";
        QVERIFY2(w->inherits(expected),
                 qPrintable(QString("item %1 is %2").arg(i + 1).arg(w->metaObject()->className())));
        // IDC_STATIC is shared by several items, so a lookup by that id could not name one widget.
        if (item.id != IDC_STATIC)
            QCOMPARE(ControlWidget(d.dlg.get(), item.id), w);
        QCOMPARE(w->isEnabled(), !(item.style & WS_DISABLED));
        // Only the exit button, hidden by OnInitDialog, is not shown.
        QCOMPARE(w->isVisible(), item.id != IDCANCEL);
    }

    QCOMPARE(qobject_cast<QRadioButton*>(d.control(IDC_TEXT_ALNUM))->text(),
             QString::fromUtf8("英数字"));
    auto* makeText = qobject_cast<QPushButton*>(d.control(IDC_MAKE_TEXT));
    QCOMPARE(makeText->text(), QString::fromUtf8("TEXTファイル\n作成"));
    // OnInitDialog set this focus and returned FALSE, which tells the framework to leave the focus
    // where it is.
    QCOMPARE(QApplication::focusWidget(), makeText);
}

void TestDialogWindow::sizeComesFromTheFontsDialogUnits() {
    OpenDialog d;
    const QFont font = d.window()->font();
    // QFont reports the family that was asked for, QFontInfo the one actually found, so both can
    // be checked even where the Windows face is absent.
    QCOMPARE(font.family(), QStringLiteral("MS UI Gothic"));
    QCOMPARE(font.pointSize(), 9);
    // The Windows face is not here; the substitute is a Japanese gothic.
    QVERIFY2(QFontInfo(font).family().startsWith(QStringLiteral("IPA")),
             qPrintable(QFontInfo(font).family()));
    const DialogBaseUnits base = DialogBaseUnitsOf(font);
    // The expected size is worked out from the font in use, so it holds for any substitute's
    // metrics. With base units of 6 by 12, for example, 234 by 201 units give 351 by 302 pixels,
    // 301.5 being rounded up.
    QCOMPARE(d.window()->size(), DialogUnitsToPixels(QRect(0, 0, 234, 201), base).size());
    QCOMPARE(d.control(IDC_CSV_PATH)->geometry(),
             DialogUnitsToPixels(QRect(62, 159, 136, 13), base));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(d.window()->minimumSize(), d.window()->maximumSize());
    QVERIFY(!(d.window()->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(d.window()->windowFlags() & Qt::WindowMinimizeButtonHint);
}

void TestDialogWindow::tabWrapsAroundSkippingTheHiddenButton() {
    OpenDialog d;
    // The walk starts from the TEXT button, passes IDOK, wraps to the first edit and ends on
    // IDC_CSV_COUNT a second time, which shows that the ring is closed. No radio button is a stop
    // in it.
    const int forward[] = {IDC_CSV_COUNT, IDC_CSV_FIELDS, IDC_CSV_FIELDLEN, IDC_CSV_PATH,
                           IDOK,          IDC_TEXT_COUNT, IDC_TEXT_RECLEN,  IDC_TEXT_PATH,
                           IDC_MAKE_TEXT, IDC_CSV_COUNT};
    QCOMPARE(QApplication::focusWidget(), d.control(IDC_MAKE_TEXT));
    for (int id : forward) {
        // The key goes to whichever widget has the focus now, so each press continues from where
        // the last one landed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d.control(id));
    }
    // Backwards from the first tab stop wraps to the CSV start button.
    d.control(IDC_TEXT_COUNT)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), d.control(IDOK));
    // A disabled tab stop is skipped too.
    d.dlg->GetDlgItem(IDC_TEXT_RECLEN)->EnableWindow(FALSE);
    d.control(IDC_TEXT_COUNT)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), d.control(IDC_TEXT_PATH));
}

void TestDialogWindow::radioTriosAreIndependent() {
    OpenDialog d;
    const auto check = [&](int id) { return d.dlg->GetDlgItem(id)->SendMessage(BM_GETCHECK); };
    // Both trios get a mark before either is read: if the six buttons formed one exclusive group,
    // the second message would clear the first.
    d.dlg->m_textAlnum.SendMessage(BM_SETCHECK, BST_CHECKED);
    d.dlg->m_csvAlnum.SendMessage(BM_SETCHECK, BST_CHECKED);
    QVERIFY(d.dlg->commands.empty()); // checking by message is no click
    QCOMPARE(check(IDC_TEXT_ALNUM), LRESULT(BST_CHECKED));
    QCOMPARE(check(IDC_CSV_ALNUM), LRESULT(BST_CHECKED));

    QTest::mouseClick(d.control(IDC_TEXT_DIGITS), Qt::LeftButton);
    // Exactly one command is expected: the button that loses its mark must not report a click.
    QCOMPARE(d.dlg->commands, (std::vector<Command>{{IDC_TEXT_DIGITS, BN_CLICKED}}));
    QCOMPARE(check(IDC_TEXT_DIGITS), LRESULT(BST_CHECKED));
    QCOMPARE(check(IDC_TEXT_ALNUM), LRESULT(BST_UNCHECKED));
    QCOMPARE(check(IDC_CSV_ALNUM), LRESULT(BST_CHECKED));

    QTest::mouseClick(d.control(IDC_CSV_LETTERS), Qt::LeftButton);
    QCOMPARE(check(IDC_TEXT_DIGITS), LRESULT(BST_CHECKED));
    QCOMPARE(check(IDC_CSV_ALNUM), LRESULT(BST_UNCHECKED));

    // The message may also clear a button, which a click never does.
    d.dlg->GetDlgItem(IDC_CSV_LETTERS)->SendMessage(BM_SETCHECK, BST_UNCHECKED);
    QCOMPARE(check(IDC_CSV_LETTERS), LRESULT(BST_UNCHECKED));
}

// A disabledId of 0 leaves all controls enabled. The rows show an asymmetry: Esc issues IDCANCEL
// even when that button is hidden or disabled, while Enter issues nothing when the default button,
// IDOK, is disabled.
void TestDialogWindow::keyboardCommands_data() {
    QTest::addColumn<int>("focusId");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("disabledId");
    QTest::addColumn<int>("expectedId"); // 0: no command
    QTest::newRow("Esc, exit hidden") << IDC_TEXT_COUNT << int(Qt::Key_Escape) << 0 << IDCANCEL;
    QTest::newRow("Esc, exit disabled")
        << IDC_MAKE_TEXT << int(Qt::Key_Escape) << IDCANCEL << IDCANCEL;
    QTest::newRow("Enter on a button")
        << IDC_MAKE_TEXT << int(Qt::Key_Return) << 0 << IDC_MAKE_TEXT;
    QTest::newRow("keypad Enter on a button")
        << IDC_MAKE_TEXT << int(Qt::Key_Enter) << 0 << IDC_MAKE_TEXT;
    QTest::newRow("Enter in an edit") << IDC_TEXT_PATH << int(Qt::Key_Return) << 0 << IDOK;
    QTest::newRow("Enter on a radio") << IDC_CSV_DIGITS << int(Qt::Key_Return) << 0 << IDOK;
    QTest::newRow("Enter, default disabled") << IDC_TEXT_COUNT << int(Qt::Key_Return) << IDOK << 0;
    QTest::newRow("Space on a button") << IDOK << int(Qt::Key_Space) << 0 << IDOK;
}

void TestDialogWindow::keyboardCommands() {
    QFETCH(int, focusId);
    QFETCH(int, key);
    QFETCH(int, disabledId);
    QFETCH(int, expectedId);
    OpenDialog d;
    if (disabledId)
        d.dlg->GetDlgItem(disabledId)->EnableWindow(FALSE);
    d.control(focusId)->setFocus();
    // Cleared after the setup, so that only commands caused by the key itself are compared.
    d.dlg->clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    std::vector<Command> expected;
    if (expectedId)
        expected.push_back({expectedId, BN_CLICKED});
    QCOMPARE(d.dlg->commands, expected);
    // Only the message map decides whether the dialog ends.
    QVERIFY(d.window()->isVisible());
    // RecordingDialog maps IDOK and IDCANCEL to handlers that only record, so the base class never
    // gets to end the dialog.
    QCOMPARE(EndResult(*d.dlg), 0);
}

void TestDialogWindow::closeBoxIssuesCancelAndKeepsTheDialog() {
    OpenDialog d;
    d.dlg->clear();
    // close() returns false because the close event is refused; the request turns into an ordinary
    // IDCANCEL command.
    QVERIFY(!d.window()->close());
    QCOMPARE(d.dlg->commands, (std::vector<Command>{{IDCANCEL, BN_CLICKED}}));
    QVERIFY(d.window()->isVisible());
}

void TestDialogWindow::defaultHandlersEndTheDialog() {
    // A dialog without entries of its own: OK and Cancel end it.
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
        // Ending a dialog hides its window, so each key gets a new object.
        CDialogEx plain(IDD_MAIN_DIALOG);
        QVERIFY(plain.Create());
        QWidget* w = DialogWidget(&plain);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // OnInitDialog answered TRUE: the focus is on the first tab stop.
        QCOMPARE(QApplication::focusWidget(), ControlWidget(&plain, IDC_TEXT_COUNT));
        // With the focus on an edit, Enter stands for the default button; on a push button it
        // would press that button instead.
        ControlWidget(&plain, IDC_TEXT_PATH)->setFocus();
        QTest::keyClick(w, Qt::Key(key));
        QCOMPARE(EndResult(plain), key == Qt::Key_Escape ? IDCANCEL : IDOK);
        QVERIFY(!w->isVisible());
    }
    // No template has this id, so DoModal must report failure at once instead of entering its
    // loop.
    CDialogEx missing(4711);
    QCOMPARE(missing.DoModal(), INT_PTR(-1));
}

void TestDialogWindow::numberEditRefusesTypedLettersButTakesPaste() {
    OpenDialog d;
    QWidget* edit = d.control(IDC_TEXT_COUNT);
    edit->setFocus();
    // The filter works key by key: the letter, the minus and the space are dropped and the digits
    // around them stay.
    QTest::keyClicks(edit, "1a2-3 ");
    QCOMPARE(Text(&d.dlg->m_textCount), QStringLiteral("123"));

    QApplication::clipboard()->setText(QStringLiteral("12ab"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // Pasted text is inserted unfiltered at the cursor, 123 followed by 12ab, so code that reads
    // this edit cannot count on digits alone.
    QCOMPARE(Text(&d.dlg->m_textCount), QStringLiteral("12312ab"));
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(Text(&d.dlg->m_textCount), QStringLiteral("12312ab12ab"));

    // The path edit takes anything.
    d.control(IDC_TEXT_PATH)->setFocus();
    QTest::keyClicks(d.control(IDC_TEXT_PATH), "a1");
    QCOMPARE(Text(&d.dlg->m_textPath), QStringLiteral("a1"));
}

void TestDialogWindow::limitTextCountsCharacters() {
    OpenDialog d;
    d.dlg->m_textCount.SetLimitText(10);
    QWidget* edit = d.control(IDC_TEXT_COUNT);
    edit->setFocus();
    QTest::keyClicks(edit, "123456789012");
    QCOMPARE(Text(&d.dlg->m_textCount), QStringLiteral("1234567890"));

    d.dlg->m_textPath.SetLimitText(3);
    d.control(IDC_TEXT_PATH)->setFocus();
    // Four characters make twelve UTF-8 bytes. Three must survive; a limit counted in bytes would
    // have stopped after the first.
    TypeText(d.control(IDC_TEXT_PATH), QString::fromUtf8("データ名"));
    QCOMPARE(Text(&d.dlg->m_textPath), QString::fromUtf8("データ"));
}

void TestDialogWindow::editChangeNotifications() {
    OpenDialog d;
    d.dlg->clear();
    const Command change{IDC_TEXT_COUNT, EN_CHANGE};
    d.control(IDC_TEXT_COUNT)->setFocus();
    QTest::keyClick(d.control(IDC_TEXT_COUNT), Qt::Key_5);
    QCOMPARE(d.dlg->commands, std::vector<Command>{change});

    // Set by message, even to the text it already holds.
    QVERIFY(d.dlg->m_textCount.SetWindowText("5"));
    QVERIFY(d.dlg->m_textCount.SetWindowText("5"));
    // One notification comes from the key and two from the messages. A handler that sets the text
    // of its own edit would therefore be notified again.
    QCOMPARE(d.dlg->commands, (std::vector<Command>{change, change, change}));
}

void TestDialogWindow::colourRequestsByKind() {
    OpenDialog d;
    // The list is deliberately not cleared, since the requests made while the dialog opens are the
    // ones under test.
    const auto& asked = d.dlg->colours;
    QVERIFY(!asked.empty());
    QCOMPARE(asked.front(), (ColourRequest{0, CTLCOLOR_DLG}));
    // Gives the type of the first request with this id, or -1 if there was none. For the shared
    // IDC_STATIC only the first item is looked at.
    auto typeOf = [&](int id) -> int {
        for (const ColourRequest& r : asked)
            if (r.id == id)
                return int(r.type);
        return -1;
    };
    QCOMPARE(typeOf(IDC_TEXT_COUNT), int(CTLCOLOR_EDIT));
    QCOMPARE(typeOf(IDC_TEXT_SIZE), int(CTLCOLOR_STATIC)); // read-only
    QCOMPARE(typeOf(IDC_PERCENT), int(CTLCOLOR_STATIC));
    QCOMPARE(typeOf(IDC_TEXT_DIGITS), int(CTLCOLOR_STATIC));
    QCOMPARE(typeOf(IDC_PERCENT_LABEL), int(CTLCOLOR_STATIC));
    QCOMPARE(typeOf(IDC_STATIC), int(CTLCOLOR_STATIC)); // captions, group boxes
    QCOMPARE(typeOf(IDC_MAKE_TEXT), int(CTLCOLOR_BTN));
    QCOMPARE(typeOf(IDC_PROGRESS), -1);
    QCOMPARE(std::count(asked.begin(), asked.end(), ColourRequest{0, CTLCOLOR_DLG}), 1);
    // Every control asks once, except the progress bar.
    QCOMPARE(asked.size(), std::size_t(1 + 37));

    // The answers are painted: the face white, the statics green on black,
    // the writable edit the system text on white, the button face untouched.
    const QColor white(255, 255, 255), black(0, 0, 0), green(0, 255, 0);
    QCOMPARE(d.window()->palette().color(QPalette::Window), white);
    // An edit is painted from Base and Text, a radio button from Window and WindowText, so the
    // same answer has to land in different palette roles.
    const QPalette display = d.control(IDC_TEXT_SIZE)->palette();
    QCOMPARE(display.color(QPalette::Base), black);
    QCOMPARE(display.color(QPalette::Text), green);
    const QPalette radio = d.control(IDC_TEXT_DIGITS)->palette();
    QCOMPARE(radio.color(QPalette::Window), black);
    QCOMPARE(radio.color(QPalette::WindowText), green);
    // Without this flag Qt would not fill the widget's background, and the black brush would not
    // show.
    QVERIFY(d.control(IDC_TEXT_DIGITS)->autoFillBackground());
    const QPalette edit = d.control(IDC_TEXT_COUNT)->palette();
    QCOMPARE(edit.color(QPalette::Base), white);
    QCOMPARE(edit.color(QPalette::Text), QApplication::palette().color(QPalette::Text));
    // The handler answers button requests with the white edit brush, and that answer must have no
    // effect on a push button.
    QCOMPARE(d.control(IDC_MAKE_TEXT)->palette().color(QPalette::Button),
             QApplication::palette().color(QPalette::Button));
}

void TestDialogWindow::disablingAnEditAsksAgainAndRepaints() {
    OpenDialog d;
    d.dlg->clear();
    // As in Windows, the return value tells whether the window was disabled before the call, not
    // whether the call worked.
    QVERIFY(!d.dlg->m_textCount.EnableWindow(FALSE)); // was enabled
    // A disabled edit asks as a static, so it gets the handler's black brush instead of the white
    // one.
    QCOMPARE(d.dlg->colours, (std::vector<ColourRequest>{{IDC_TEXT_COUNT, CTLCOLOR_STATIC}}));
    // The brush is the handler's; the text is greyed whatever it set.
    const QPalette off = d.control(IDC_TEXT_COUNT)->palette();
    QCOMPARE(
        off.color(QPalette::Disabled, QPalette::Text),
        QColor(GetRValue(kGrayTextColour), GetGValue(kGrayTextColour), GetBValue(kGrayTextColour)));
    QCOMPARE(off.color(QPalette::Disabled, QPalette::Base), QColor(0, 0, 0));

    // Enabling again gives back the edit's own request and the system text.
    d.dlg->clear();
    QVERIFY(d.dlg->m_textCount.EnableWindow(TRUE)); // was disabled
    QCOMPARE(d.dlg->colours, (std::vector<ColourRequest>{{IDC_TEXT_COUNT, CTLCOLOR_EDIT}}));
    const QPalette on = d.control(IDC_TEXT_COUNT)->palette();
    QCOMPARE(on.color(QPalette::Base), QColor(255, 255, 255));
    QCOMPARE(on.color(QPalette::Text), QApplication::palette().color(QPalette::Text));

    // No change, no request.
    d.dlg->clear();
    d.dlg->m_textCount.EnableWindow(TRUE);
    QVERIFY(d.dlg->colours.empty());
}

void TestDialogWindow::getTextNeverSplitsACharacter_data() {
    // The size is in bytes and includes the terminator. The whole text needs 9 + 1 = 10; a buffer
    // of 8 has room for 7, which holds two characters in 6 bytes and leaves one byte unused.
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<QString>("expected");
    // "英数字" is three characters of three bytes each.
    QTest::newRow("room for all") << 32 << QString::fromUtf8("英数字");
    QTest::newRow("exactly") << 10 << QString::fromUtf8("英数字");
    QTest::newRow("one byte short") << 9 << QString::fromUtf8("英数");
    QTest::newRow("mid character") << 8 << QString::fromUtf8("英数");
    QTest::newRow("first only") << 4 << QString::fromUtf8("英");
    QTest::newRow("none fits") << 3 << QString();
    QTest::newRow("terminator only") << 1 << QString();
}

void TestDialogWindow::getTextNeverSplitsACharacter() {
    QFETCH(int, bufferSize);
    QFETCH(QString, expected);
    OpenDialog d;
    QVERIFY(d.dlg->m_textPath.SetWindowText("英数字"));
    char buffer[40];
    // The filler makes a write beyond the stated size visible in the last check.
    std::memset(buffer, 'X', sizeof buffer);
    const int copied = d.dlg->m_textPath.GetWindowText(buffer, bufferSize);
    // The result counts bytes without the terminator, for example 6 for a buffer of 8.
    QCOMPARE(copied, int(expected.toUtf8().size()));
    QCOMPARE(QString::fromUtf8(buffer), expected);
    // The index must stay inside the array, so a new row needs a bufferSize below 40.
    QCOMPARE(buffer[bufferSize], 'X'); // nothing written past the buffer
}

void TestDialogWindow::progressBarMessages() {
    OpenDialog d;
    auto* bar = qobject_cast<QProgressBar*>(d.control(IDC_PROGRESS));
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    // A new QProgressBar holds -1, so the 0 has to be set when the control is created.
    QCOMPARE(bar->value(), 0);
    QVERIFY(!bar->isTextVisible());

    const CProgressCtrl& progress = d.dlg->m_progress;
    QCOMPARE(progress.SendMessage(PBM_SETPOS, 40), LRESULT(0));
    QCOMPARE(progress.SendMessage(PBM_SETPOS, 60), LRESULT(40)); // the previous position
    // MAKELPARAM packs the minimum into the low word and the maximum into the high word. The
    // position of 60 then lies outside 0 to 50; QProgressBar by itself would reset, so the
    // position has to be brought to 50 explicitly.
    progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 50));
    QCOMPARE(bar->maximum(), 50);
    QCOMPARE(bar->value(), 50); // moved into the new range, not emptied
    progress.SendMessage(PBM_SETPOS, 500);
    QCOMPARE(bar->value(), 50);
}

// The class with Q_OBJECT lives in a .cpp file, so its moc output has to be included below for the
// meta-object to be defined.
QTEST_MAIN(TestDialogWindow)
#include "test_dialog_window.moc"
