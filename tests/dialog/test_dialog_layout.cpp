// The dialog as it opens: field texts, displays, settings, focus, the
// hidden exit button, the colours each kind of control gets, the icon of
// the minimised dialog, the way out by Esc and the close box, and a
// screenshot for the eye.
#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <QtTest>

#include <filesystem>

#include "dialog_fixture.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kGrey(200, 200, 200);
const QColor kGreen(0, 255, 0);
const QColor kUnset; // the handler leaves the system's text colour
// What a disabled edit draws its text in, whatever its rule says.
const QColor kGreyText(109, 109, 109);

// The darkest grey level drawn inside the widget's frame: near 0 for text
// in the rule's black, near the grey text colour for greyed text.
int DarkestInside(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    const int inset = int(3 * image.devicePixelRatio());
    int darkest = 255;
    for (int y = inset; y < image.height() - inset; ++y)
        for (int x = inset; x < image.width() - inset; ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

// Asks the dialog for a control's colours as the window does.
ColourAnswer Ask(DialogFixture& f, UINT type, CWnd* control) {
    return AskColours(f.dlg.get(), control, type);
}

} // namespace

class TestDialogLayout : public QObject {
    Q_OBJECT

private slots:
    void openedState() {
        DialogFixture f;
        QVERIFY(f.created);
        const struct {
            int id;
            const char* text;
        } texts[] = {
            {IDC_TEXT_COUNT, "1000000"}, {IDC_TEXT_RECLEN, "254"},
            {IDC_CSV_COUNT, "1000000"},  {IDC_CSV_FIELDS, "32"},
            {IDC_CSV_FIELDLEN, "8"},     {IDC_TEXT_SIZE, "256M 000K 000"},
            {IDC_CSV_RECLEN, "287"},     {IDC_CSV_SIZE, "289M 000K 000"},
            {IDC_PERCENT, "0"},          {IDC_BYTES, "000,000,000"},
        };
        for (const auto& t : texts)
            QCOMPARE(f.text(t.id), std::string(t.text));

        // The defaults name the system's temporary folder.
        const std::string folder = f.folder.path().toStdString();
        QCOMPARE(f.text(IDC_TEXT_PATH), (std::filesystem::path(folder) / "SAMPLE.txt").string());
        QCOMPARE(f.text(IDC_CSV_PATH), (std::filesystem::path(folder) / "SAMPLE.csv").string());

        QCOMPARE(f.progressPos(), 0);
        QVERIFY(f.checked(IDC_TEXT_ALNUM));
        QVERIFY(f.checked(IDC_CSV_ALNUM));
        for (int id : {IDC_TEXT_DIGITS, IDC_TEXT_LETTERS, IDC_CSV_DIGITS, IDC_CSV_LETTERS})
            QVERIFY(!f.checked(id));
        QCOMPARE(GenSettings.textMode.load(), CharMode::Alphanumeric);
        QCOMPARE(GenSettings.csvMode.load(), CharMode::Alphanumeric);

        QCOMPARE(f.window()->focusWidget(), f.widget(IDC_MAKE_TEXT));
        QVERIFY(!f.widget(IDCANCEL)->isVisible());
        QVERIFY(f.widget(IDC_MAKE_TEXT)->isVisible());

        QVERIFY(f.boxes.empty());
        QCOMPARE(f.endResult(), 0);
    }

    // A run reports to this dialog's displays: a step sets the bar, the
    // percent and the bytes in digit groups; the end of a success sets bar
    // and percent to 100, a failure's leaves them where they got to, and
    // either leaves the bytes as the last step showed them.
    void runProgressTarget() {
        DialogFixture f;
        QVERIFY(f.created);
        QVERIFY(RunParam.progress != nullptr);
        RunParam.progress->OnStep(98, 150, 1234567);
        QCOMPARE(f.progressPos(), 98);
        QCOMPARE(f.text(IDC_PERCENT), std::string("150"));
        QCOMPARE(f.text(IDC_BYTES), std::string("1,234,567"));
        RunParam.progress->OnStep(41, 42, -1);
        QCOMPARE(f.progressPos(), 41);
        QCOMPARE(f.text(IDC_PERCENT), std::string("42"));
        QCOMPARE(f.text(IDC_BYTES), std::string("0"));
        RunParam.progress->OnStep(41, 42, 999);
        RunParam.progress->OnEnd(RunOutcome::DiskFull, 28);
        QCOMPARE(f.progressPos(), 41);
        QCOMPARE(f.text(IDC_PERCENT), std::string("42"));
        QCOMPARE(f.text(IDC_BYTES), std::string("999"));
        RunParam.progress->OnEnd(RunOutcome::Success, 0);
        QCOMPARE(f.progressPos(), 100);
        QCOMPARE(f.text(IDC_PERCENT), std::string("100"));
        QCOMPARE(f.text(IDC_BYTES), std::string("999"));
        QVERIFY(f.boxes.empty());

        // A destroyed dialog leaves no target behind.
        f.dlg->DestroyWindow();
        f.dlg.reset();
        QCOMPARE(RunParam.progress, nullptr);
    }

    // The five rules, one row per kind of control that asks.
    void colourRules_data() {
        QTest::addColumn<uint>("type");
        QTest::addColumn<int>("id"); // 0: the dialog itself
        QTest::addColumn<QColor>("brush");
        QTest::addColumn<QColor>("text");
        QTest::newRow("dialog face") << CTLCOLOR_DLG << 0 << kWhite << kUnset;
        for (int id : {IDC_TEXT_SIZE, IDC_CSV_SIZE, IDC_BYTES, IDC_CSV_RECLEN})
            QTest::addRow("display %d", id) << CTLCOLOR_STATIC << id << kGrey << kBlack;
        for (int id :
             {IDC_PERCENT_LABEL, IDC_BYTES_LABEL, IDC_PERCENT, IDC_TEXT_DIGITS, IDC_TEXT_LETTERS,
              IDC_TEXT_ALNUM, IDC_CSV_DIGITS, IDC_CSV_LETTERS, IDC_CSV_ALNUM})
            QTest::addRow("on white %d", id) << CTLCOLOR_STATIC << id << kWhite << kBlack;
        QTest::newRow("caption") << CTLCOLOR_STATIC << int(IDC_STATIC) << kBlack << kGreen;
        QTest::newRow("disabled edit")
            << CTLCOLOR_STATIC << int(IDC_TEXT_COUNT) << kBlack << kGreen;
        QTest::newRow("writable edit") << CTLCOLOR_EDIT << int(IDC_TEXT_PATH) << kWhite << kUnset;
        QTest::newRow("push button") << CTLCOLOR_BTN << int(IDC_MAKE_TEXT) << kWhite << kUnset;
    }
    void colourRules() {
        QFETCH(uint, type);
        QFETCH(int, id);
        QFETCH(QColor, brush);
        QFETCH(QColor, text);
        DialogFixture f;
        CWnd* control = id == 0 ? static_cast<CWnd*>(f.dlg.get()) : f.item(id);
        QVERIFY(control);
        const ColourAnswer answer = Ask(f, type, control);
        QCOMPARE(answer.brush, brush);
        QCOMPARE(answer.text, text);
    }

    // What the window applied: the captions green on black, the displays on
    // grey, an input edit grey on black while disabled and white again once
    // enabled.
    void appliedPalettes() {
        DialogFixture f;
        QWidget* display = f.widget(IDC_TEXT_SIZE);
        QCOMPARE(display->palette().color(QPalette::Active, QPalette::Base), kGrey);
        QCOMPARE(display->palette().color(QPalette::Active, QPalette::Text), kBlack);

        QWidget* edit = f.widget(IDC_TEXT_COUNT);
        QCOMPARE(edit->palette().color(QPalette::Active, QPalette::Base), kWhite);
        f.item(IDC_TEXT_COUNT)->EnableWindow(FALSE);
        QCOMPARE(edit->palette().color(QPalette::Disabled, QPalette::Base), kBlack);
        QCOMPARE(edit->palette().color(QPalette::Disabled, QPalette::Text), kGreyText);
        f.item(IDC_TEXT_COUNT)->EnableWindow(TRUE);
        QCOMPARE(edit->palette().color(QPalette::Active, QPalette::Base), kWhite);
        QVERIFY(edit->palette().color(QPalette::Active, QPalette::Text) != kGreen);

        // What is drawn, not only the palette: the empty right end of a
        // radio button shows its white brush, a caption cell its black one.
        const QImage radio = f.widget(IDC_TEXT_DIGITS)->grab().toImage();
        QCOMPARE(radio.pixelColor(radio.width() - 2, radio.height() / 2), kWhite);
        const QImage size = display->grab().toImage();
        QCOMPARE(size.pixelColor(3, size.height() / 2), kGrey);
    }

    // During a real run, at the moment the notice is shown, the inputs are
    // still disabled and coloured as disabled: the edits grey on black, the
    // data size displays greyed on their grey (no pixel of their text near
    // black), the record length display black as ever. Afterwards
    // they are back.
    void disabledEditDuringRun() {
        DialogFixture f;
        f.setText(IDC_TEXT_COUNT, "100");
        QPalette during;
        bool disabledDuring = false;
        bool sizesGreyed = false;
        bool recordLengthBlack = false;
        f.onBox = [&](const MessageBoxRequest&) {
            disabledDuring = !f.enabled(IDC_TEXT_COUNT);
            during = f.widget(IDC_TEXT_COUNT)->palette();
            sizesGreyed = true;
            for (int id : {IDC_TEXT_SIZE, IDC_CSV_SIZE}) {
                QWidget* display = f.widget(id);
                sizesGreyed =
                    sizesGreyed && !display->isEnabled() &&
                    display->palette().color(QPalette::Disabled, QPalette::Text) == kGreyText &&
                    DarkestInside(display) > 80;
            }
            recordLengthBlack = DarkestInside(f.widget(IDC_CSV_RECLEN)) < 50;
        };
        f.command(IDC_MAKE_TEXT);
        QVERIFY(f.waitForBoxes(1));
        QVERIFY(disabledDuring);
        QVERIFY(sizesGreyed);
        QVERIFY(recordLengthBlack);
        QCOMPARE(during.color(QPalette::Disabled, QPalette::Base), kBlack);
        QCOMPARE(during.color(QPalette::Disabled, QPalette::Text), kGreyText);
        QVERIFY(f.enabled(IDC_TEXT_COUNT));
        const QPalette after = f.widget(IDC_TEXT_COUNT)->palette();
        QCOMPARE(after.color(QPalette::Active, QPalette::Base), kWhite);
        QCOMPARE(after.color(QPalette::Active, QPalette::Text),
                 QApplication::palette().color(QPalette::Text));
    }

    // The minimised dialog draws its icon centred in its client area; an
    // odd pixel of room falls before the icon (seen with the controls out
    // of the way, at client sizes with odd and even room both ways).
    void minimisedIconIsCentred_data() {
        QTest::addColumn<QSize>("client");
        QTest::newRow("odd room across") << QSize(101, 80);
        QTest::newRow("odd room down") << QSize(100, 81);
    }
    void minimisedIconIsCentred() {
        QFETCH(QSize, client);
        // The dialog takes its icon from the application, as the program's does.
        CWinApp app("morvane");
        DialogFixture f;
        QWidget* w = f.window();
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->hide();
        w->setFixedSize(client);
        w->setWindowState(Qt::WindowMinimized);
        const QImage shot = w->grab().toImage();
        const QImage icon = w->windowIcon().pixmap(32, 32).toImage();
        QCOMPARE(icon.size(), QSize(32, 32));

        // Where every opaque pixel of the icon is found in the picture.
        const auto drawnAt = [&](int left, int top) {
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    if (qAlpha(icon.pixel(x, y)) == 255 &&
                        shot.pixel(left + x, top + y) != icon.pixel(x, y))
                        return false;
            return true;
        };
        QPoint found(-1, -1);
        for (int top = 0; top + 32 <= shot.height() && found.x() < 0; ++top)
            for (int left = 0; left + 32 <= shot.width(); ++left)
                if (drawnAt(left, top)) {
                    found = QPoint(left, top);
                    break;
                }
        QVERIFY2(found.x() >= 0, "the icon is not drawn");
        const int roomAcross = client.width() - 32;
        const int roomDown = client.height() - 32;
        QCOMPARE(found.x() - (roomAcross - found.x()), roomAcross % 2);
        QCOMPARE(found.y() - (roomDown - found.y()), roomDown % 2);
    }

    // Esc and the close box reach the exit guard, which lets an idle
    // dialog end with IDCANCEL although the exit button is hidden.
    void escapeAndCloseBoxEndIdleDialog_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Esc") << false;
        QTest::newRow("close box") << true;
    }
    void escapeAndCloseBoxEndIdleDialog() {
        QFETCH(bool, closeBox);
        DialogFixture f;
        if (closeBox)
            f.window()->close();
        else
            QTest::keyClick(f.window()->focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(f.endResult(), IDCANCEL);
        QVERIFY(f.boxes.empty());
    }

    void screenshot() {
        DialogFixture f;
        const QByteArray dir = qgetenv("MORVANE_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("MORVANE_SCREENSHOT_DIR is not set");
        const QPixmap shot = f.window()->grab();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QDir(QString::fromUtf8(dir)).filePath("dialog.png")));
    }
};

QTEST_MAIN(TestDialogLayout)
#include "test_dialog_layout.moc"
