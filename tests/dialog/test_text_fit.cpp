// Every text of the dialog is shown whole. For each control and the
// longest texts it can be given, the advance of the text in the font the
// control really draws with must lie within the room the control leaves
// for it, measured here from the style and Qt's fixed margins. CTest runs
// this program at several scale factors and font resolutions, and each run
// saves a screenshot with the longest texts in place.
#include <QAbstractButton>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QtTest>

#include "dialog_fixture.h"

namespace {

// The pixels a widget leaves for its text: a framed label indents by half
// an "x", a line edit keeps 2 pixels each side and one for its caret, a
// button draws within the contents rectangle its style gives.
int Room(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const int indent =
            label->indent() >= 0
                ? label->indent()
                : (label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance('x') / 2 : 0);
        return label->contentsRect().width() - 2 * label->margin() - indent;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->hasFrame()
                               ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option)
                               : 0;
        option.state |= QStyle::State_Sunken;
        const QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        return r.marginsRemoved(edit->textMargins()).width() - 2 * 2 - 1;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        option.text = button->text();
        const auto element = qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                                                 : QStyle::SE_PushButtonContents;
        return button->style()->subElementRect(element, &option, button).width();
    }
    return -1;
}

// The widest line of text in the widget's own font.
int Advance(QWidget* w, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, QFontMetrics(w->font()).horizontalAdvance(line));
    return widest;
}

QString What(QWidget* w, const QString& text) {
    return QString("'%1': advance %2, room %3, stretch %4")
        .arg(text)
        .arg(Advance(w, text))
        .arg(Room(w))
        .arg(w->font().stretch());
}

// Which run of the program this is, for the screenshot's name.
QString Setting() {
    const QByteArray dpi = qgetenv("QT_FONT_DPI");
    if (!dpi.isEmpty())
        return "dpi" + QString::fromLatin1(dpi);
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    return "scale" + (scale.isEmpty() ? QString("1") : QString::fromLatin1(scale));
}

} // namespace

class TestTextFit : public QObject {
    Q_OBJECT

private slots:
    // The fixed texts: captions, radio buttons and the visible push
    // buttons, as the template gives them, in the dialog's own font.
    void captionsFit() {
        DialogFixture f;
        int checked = 0;
        for (QWidget* w : f.window()->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            QString text;
            if (auto* label = qobject_cast<QLabel*>(w))
                text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                text = button->text();
            if (text.isEmpty())
                continue;
            QVERIFY2(Advance(w, text) <= Room(w), qPrintable(What(w, text)));
            // Narrower, never lower: the height of the template's font.
            QCOMPARE(w->font().pointSizeF(), f.window()->font().pointSizeF());
            ++checked;
        }
        // 10 row captions, "%" and "BYTE", 6 radio buttons, 2 start buttons.
        QCOMPARE(checked, 20);
    }

    // The longest texts each edit can get. The displays show theirs whole
    // by drawing them narrower; the count fields take ten digits.
    void editTextsFit_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        for (int id : {IDC_TEXT_SIZE, IDC_CSV_SIZE})
            for (const char* text : {"999T 999G 999M 999K 999", "001G 153M 000K 000", "0"})
                QTest::addRow("size %d %s", id, text) << id << QString(text);
        // 2,147,483,647 fields of 255 characters.
        QTest::newRow("record length") << int(IDC_CSV_RECLEN) << "549,755,813,631";
        for (const char* text : {"100", "199", "0"})
            QTest::addRow("percent %s", text) << int(IDC_PERCENT) << QString(text);
        // A petabyte run, well beyond any real one.
        for (const char* text : {"999,999,999,999,999", "256,000,000", "000,000,000"})
            QTest::addRow("bytes %s", text) << int(IDC_BYTES) << QString(text);
        for (int id :
             {IDC_TEXT_COUNT, IDC_TEXT_RECLEN, IDC_CSV_COUNT, IDC_CSV_FIELDS, IDC_CSV_FIELDLEN})
            QTest::addRow("count field %d", id) << id << QString("9999999999");
    }
    void editTextsFit() {
        QFETCH(int, id);
        QFETCH(QString, text);
        DialogFixture f;
        f.setText(id, text.toStdString());
        QWidget* w = f.widget(id);
        QCOMPARE(qobject_cast<QLineEdit*>(w)->text(), text);
        QVERIFY2(Advance(w, text) <= Room(w), qPrintable(What(w, text)));
        QCOMPARE(w->font().pointSizeF(), f.window()->font().pointSizeF());
        // A short text afterwards is drawn no narrower than the dialog's
        // font: the narrowing does not stick.
        f.setText(id, "0");
        QCOMPARE(w->font().stretch(), f.window()->font().stretch());
    }

    // Through the fields, as a user makes it: 1,000,000 records of 128
    // fields of 8 characters.
    void computedSizeFits() {
        DialogFixture f;
        f.setText(IDC_CSV_FIELDS, "128");
        QCOMPARE(f.text(IDC_CSV_SIZE), std::string("001G 153M 000K 000"));
        QWidget* w = f.widget(IDC_CSV_SIZE);
        const QString shown = qobject_cast<QLineEdit*>(w)->text();
        QVERIFY2(Advance(w, shown) <= Room(w), qPrintable(What(w, shown)));
    }

    // The dialog with its longest texts in place, for the eye.
    void screenshot() {
        DialogFixture f;
        const QByteArray dir = qgetenv("MORVANE_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("MORVANE_SCREENSHOT_DIR is not set");
        f.setText(IDC_TEXT_COUNT, "9999999999");
        f.setText(IDC_TEXT_SIZE, "999T 999G 999M 999K 999");
        f.setText(IDC_CSV_FIELDS, "128");
        f.setText(IDC_PERCENT, "100");
        f.setText(IDC_BYTES, "999,999,999,999");
        const QPixmap shot = f.window()->grab();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QDir(QString::fromUtf8(dir)).filePath("dialog_" + Setting() + ".png")));
    }
};

QTEST_MAIN(TestTextFit)
#include "test_text_fit.moc"
