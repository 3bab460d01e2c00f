// The live size calculation: the recomputes driven through the dialog's
// real edit controls (the size arithmetic itself is tested with the engine).
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QtTest>

#include <cstdint>
#include <limits>

#include "dialog_fixture.h"
#include "engine/digit_groups.h"
#include "platform/core/crt.h"

namespace {
// The ceiling of a stored size: where the product no longer fits in 64 signed bits, the "overflow"
// and "size overflow" rows expect this value in GenSettings and an empty display.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
// The whole message is compared, so a change of its wording in the dialog has to be repeated here.
// Its limit matches the tested edge: a field length of 255 is accepted and 256 is refused.
const char* const kRefusal = "項目長は256より小さい値を指定してください";
} // namespace

// Sets the dialog's count and length fields and checks what the recompute leaves in two places:
// the texts of the display controls and the numbers in GenSettings. Each test function builds its
// own DialogFixture and relies on the opening values for the fields it doesn't touch, so a changed
// default alters expected figures throughout. The expected text size is count * (length + 2). The
// expected CSV record length is fields * (length + 1) - 1, and the CSV size is count * (record
// length + 2). The two places are checked separately because they can differ: a display may be
// "0", "000" or empty while GenSettings holds another number.
class TestSizeCalc : public QObject {
    Q_OBJECT

private slots:
    // The base figures for the other tests: 1,000,000 * (254 + 2) = 256,000,000 for TEXT, and for
    // CSV 32 * (8 + 1) - 1 = 287 with 1,000,000 * (287 + 2) = 289,000,000. No message box may
    // appear while the dialog opens.
    void openingValues() {
        DialogFixture f;
        QVERIFY(f.created);
        QCOMPARE(f.text(IDC_TEXT_SIZE), std::string("256M 000K 000"));
        QCOMPARE(f.text(IDC_CSV_RECLEN), std::string("287"));
        QCOMPARE(f.text(IDC_CSV_SIZE), std::string("289M 000K 000"));
        QCOMPARE(GenSettings.textRecordCount, 1000000);
        QCOMPARE(GenSettings.textRecordLength, 254);
        QCOMPARE(GenSettings.textDataSize, 256000000);
        QCOMPARE(GenSettings.csvRecordCount, 1000000);
        QCOMPARE(GenSettings.csvFieldCount, 32);
        QCOMPARE(GenSettings.csvFieldLength, 8);
        QCOMPARE(GenSettings.csvRecordLength, 287);
        QCOMPARE(GenSettings.csvDataSize, 289000000);
        QVERIFY(f.boxes.empty());
    }

    // Set through WM_SETTEXT, which bypasses the keyboard's digit filter as
    // pasting does, so signs and letters reach the conversion.
    void textRecompute_data() {
        // Qt pairs this function with textRecompute by the _data suffix. The column names and
        // types here must agree with the QFETCH lines there.
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("display");
        QTest::addColumn<qint64>("storedCount");
        QTest::addColumn<qint64>("storedLength");
        QTest::addColumn<qint64>("size");
        // Size 1 * (1 + 2) = 3. The display pads its leading group to three digits, hence "003".
        QTest::newRow("1 x 1") << "1"
                               << "1"
                               << "003" << qint64(1) << qint64(1) << qint64(3);
        QTest::newRow("100 x 1") << "100"
                                 << "1"
                                 << "300" << qint64(100) << qint64(1) << qint64(300);
        QTest::newRow("1000 x 8") << "1000"
                                  << "8"
                                  << "010K 000" << qint64(1000) << qint64(8) << qint64(10000);
        // An empty field converts to 0, and the stored size still counts the two extra characters
        // of a record: 1,000,000 * (0 + 2) = 2,000,000. The display shows a bare "0" instead of
        // that figure, so text and stored size differ on purpose in this row.
        QTest::newRow("empty length") << "1000000"
                                      << ""
                                      << "0" << qint64(1000000) << qint64(0) << qint64(2000000);
        QTest::newRow("zero count") << "0"
                                    << "254"
                                    << "0" << qint64(0) << qint64(254) << qint64(0);
        // 9,999,999,999 * (999,998 + 2) = 9,999,999,999,000,000 still fits in 64 bits and is
        // stored exactly, but its 16 digits are expected to leave the display empty.
        QTest::newRow("10^16 bytes")
            << "9999999999"
            << "999998"
            << "" << qint64(9999999999) << qint64(999998) << qint64(9999999999000000);
        // The sign survives the conversion, so the stored size is -5 * 256 = -1280, while the
        // display gives "000" and not the bare "0" of a zero input.
        QTest::newRow("negative count") << "-5"
                                        << "254"
                                        << "000" << qint64(-5) << qint64(254) << qint64(-1280);
        // Conversion stops at the first character that is no digit: "12ab" counts as 12, and 12 *
        // (1 + 2) = 36.
        QTest::newRow("trailing letters") << "12ab"
                                          << "1"
                                          << "036" << qint64(12) << qint64(1) << qint64(36);
        QTest::newRow("leading blank") << " 7"
                                       << "1"
                                       << "021" << qint64(7) << qint64(1) << qint64(21);
        QTest::newRow("letters only") << "abc"
                                      << "5"
                                      << "0" << qint64(0) << qint64(5) << qint64(0);
        // The text count and length are kept as 64-bit values, so 9,999,999,999 is stored
        // unchanged, unlike the CSV count below. Their product, about 10^20, exceeds the range and
        // the size is held at kMax.
        QTest::newRow("overflow") << "9999999999"
                                  << "9999999999"
                                  << "" << qint64(9999999999) << qint64(9999999999) << kMax;
    }
    // The CSV size is read before the first change so that it can be compared afterwards. Both
    // fields recompute as they are set, and the checks see the result of the second, when count
    // and length are both in place.
    void textRecompute() {
        QFETCH(QString, count);
        QFETCH(QString, length);
        QFETCH(QString, display);
        QFETCH(qint64, storedCount);
        QFETCH(qint64, storedLength);
        QFETCH(qint64, size);
        DialogFixture f;
        const std::string csvBefore = f.text(IDC_CSV_SIZE);
        f.setText(IDC_TEXT_COUNT, count.toStdString());
        f.setText(IDC_TEXT_RECLEN, length.toStdString());
        QCOMPARE(QString::fromStdString(f.text(IDC_TEXT_SIZE)), display);
        QCOMPARE(GenSettings.textRecordCount, storedCount);
        QCOMPARE(GenSettings.textRecordLength, storedLength);
        QCOMPARE(GenSettings.textDataSize, size);
        // A TEXT change leaves the CSV side alone.
        QCOMPARE(f.text(IDC_CSV_SIZE), csvBefore);
        QCOMPARE(GenSettings.csvRecordLength, 287);
    }

    // The record length has a display of its own here, so the rows carry two texts and three
    // stored numbers. With 128 fields of 8 the record is 128 * 9 - 1 = 1151 and the size 1,000,000
    // * 1153.
    void csvRecompute_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("recLenText");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<qint64>("storedCount");
        QTest::addColumn<qint64>("recLen");
        QTest::addColumn<qint64>("size");
        QTest::newRow("128 fields")
            << "1000000"
            << "128"
            << "8"
            << "1,151"
            << "001G 153M 000K 000" << qint64(1000000) << qint64(1151) << qint64(1153000000);
        // With no fields the formula gives 0 * 9 - 1 = -1, which is stored as it is, and the size
        // becomes 1000 * (-1 + 2) = 1000. Both displays show "0", so the negative length never
        // reaches the user.
        QTest::newRow("no fields") << "1000"
                                   << "0"
                                   << "8"
                                   << "0"
                                   << "0" << qint64(1000) << qint64(-1) << qint64(1000);
        // A zero count also turns the record length display to "0", although GenSettings keeps the
        // computed 287.
        QTest::newRow("no records") << "0"
                                    << "32"
                                    << "8"
                                    << "0"
                                    << "0" << qint64(0) << qint64(287) << qint64(0);
        // Fields of length 0 still need their separators: 32 * (0 + 1) - 1 = 31, and 1000 * (31 +
        // 2) = 33,000.
        QTest::newRow("empty fields") << "1000"
                                      << "32"
                                      << "0"
                                      << "31"
                                      << "033K 000" << qint64(1000) << qint64(31) << qint64(33000);
        QTest::newRow("longest field") << "1"
                                       << "1"
                                       << "255"
                                       << "255"
                                       << "257" << qint64(1) << qint64(255) << qint64(257);
        // The CSV count is capped at the largest 32-bit signed value, 2,147,483,647, and the size
        // follows from the capped count: 2,147,483,647 * (1 + 2) = 6,442,450,941.
        QTest::newRow("saturated count")
            << "9999999999"
            << "1"
            << "1"
            << "1"
            << "006G 442M 450K 941" << qint64(2147483647) << qint64(1) << qint64(6442450941);
        // The field count is capped as well: 2,147,483,647 * 256 - 1 = 549,755,813,631. The record
        // length still fits and is displayed; only the size overflows to kMax and an empty text.
        QTest::newRow("size overflow") << "9999999999"
                                       << "9999999999"
                                       << "255"
                                       << "549,755,813,631"
                                       << "" << qint64(2147483647) << qint64(549755813631) << kMax;
    }
    // The three fields are set one after another, each on top of the opening values, and none of
    // the steps may raise a message box. The final figures come from the last change, the field
    // length.
    void csvRecompute() {
        QFETCH(QString, count);
        QFETCH(QString, fields);
        QFETCH(QString, length);
        QFETCH(QString, recLenText);
        QFETCH(QString, sizeText);
        QFETCH(qint64, storedCount);
        QFETCH(qint64, recLen);
        QFETCH(qint64, size);
        DialogFixture f;
        const std::string textBefore = f.text(IDC_TEXT_SIZE);
        f.setText(IDC_CSV_COUNT, count.toStdString());
        f.setText(IDC_CSV_FIELDS, fields.toStdString());
        f.setText(IDC_CSV_FIELDLEN, length.toStdString());
        QVERIFY(f.boxes.empty());
        QCOMPARE(QString::fromStdString(f.text(IDC_CSV_RECLEN)), recLenText);
        QCOMPARE(QString::fromStdString(f.text(IDC_CSV_SIZE)), sizeText);
        QCOMPARE(GenSettings.csvRecordCount, storedCount);
        QCOMPARE(GenSettings.csvRecordLength, recLen);
        QCOMPARE(GenSettings.csvDataSize, size);
        QCOMPARE(f.text(IDC_TEXT_SIZE), textBefore);
    }

    // A refused field length blanks the record length and data size
    // displays (no file of that field can be made, and the last accepted
    // figures beside it would be taken for its own), keeps the last
    // accepted results in GenSettings, stores the refused inputs, and is
    // refused again on every CSV change until it is mended.
    void fieldLengthRefusal_data() {
        QTest::addColumn<QString>("length");
        QTest::newRow("256") << "256";
        QTest::newRow("300") << "300";
        QTest::newRow("saturated") << "9999999999";
    }
    void fieldLengthRefusal() {
        QFETCH(QString, length);
        DialogFixture f;
        f.setText(IDC_CSV_FIELDLEN, length.toStdString());
        // The number of boxes is checked first because QCOMPARE leaves the function when it fails,
        // so boxes[0] is not read from an empty list.
        QCOMPARE(f.boxes.size(), std::size_t(1));
        QCOMPARE(f.boxes[0].text, std::string(kRefusal));
        QCOMPARE(f.boxes[0].caption, std::string("MORVANE"));
        QCOMPARE(GenSettings.csvFieldLength, qint64(platform::SaturatingAtoi(length.toUtf8())));
        QCOMPARE(GenSettings.csvRecordLength, 287);
        QCOMPARE(GenSettings.csvDataSize, 289000000);
        QCOMPARE(f.text(IDC_CSV_RECLEN), std::string());
        QCOMPARE(f.text(IDC_CSV_SIZE), std::string());
        QCOMPARE(f.text(IDC_CSV_FIELDLEN), length.toStdString());

        // The new count is stored although the length is still refused, and this change brings the
        // second message box.
        f.setText(IDC_CSV_COUNT, "10");
        QCOMPARE(f.boxes.size(), std::size_t(2));
        QCOMPARE(GenSettings.csvRecordCount, 10);
        QCOMPARE(f.text(IDC_CSV_RECLEN), std::string());
        QCOMPARE(f.text(IDC_CSV_SIZE), std::string());

        // An accepted length brings the displays back without a further box, and the count stored
        // during the refusal is used: 32 * 256 - 1 = 8191, then 10 * (8191 + 2) = 81,930.
        f.setText(IDC_CSV_FIELDLEN, "255");
        QCOMPARE(f.boxes.size(), std::size_t(2));
        QCOMPARE(f.text(IDC_CSV_RECLEN), std::string("8,191"));
        QCOMPARE(f.text(IDC_CSV_SIZE), std::string("081K 930"));
    }

    // Typing goes through the keyboard filter of the number fields: the
    // letter is refused, the digits recompute after every key.
    void typing() {
        // Backspace on the selected text empties the field, which displays "0". Of "2x5" only 25
        // arrives, giving 25 * (254 + 2) = 6400.
        DialogFixture f;
        auto* edit = qobject_cast<QLineEdit*>(f.widget(IDC_TEXT_COUNT));
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(f.text(IDC_TEXT_SIZE), std::string("0"));
        QTest::keyClicks(edit, "2x5");
        QCOMPARE(f.text(IDC_TEXT_COUNT), std::string("25"));
        QCOMPARE(GenSettings.textRecordCount, 25);
        QCOMPARE(f.text(IDC_TEXT_SIZE), std::string("006K 400"));

        auto* fields = qobject_cast<QLineEdit*>(f.widget(IDC_CSV_FIELDS));
        QVERIFY(fields);
        fields->setFocus();
        fields->selectAll();
        QTest::keyClicks(fields, "128");
        QCOMPARE(f.text(IDC_CSV_RECLEN), std::string("1,151"));
        QCOMPARE(f.text(IDC_CSV_SIZE), std::string("001G 153M 000K 000"));

        // Ten characters at most.
        fields->selectAll();
        QTest::keyClicks(fields, "123456789012");
        QCOMPARE(f.text(IDC_CSV_FIELDS), std::string("1234567890"));
    }

    // The clipboard and Ctrl+V, as a user pastes: the keyboard filter does
    // not stop pasted text, the conversion takes what it can.
    void pasting_data() {
        // The length stays at its opening 254, so the sizes are multiples of 256: 12 * 256 = 3072
        // and 7 * 256 = 1792. The negative count again displays "000".
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("display");
        QTest::newRow("trailing letters") << "12ab" << qint64(12) << "003K 072";
        QTest::newRow("leading blank") << " 7" << qint64(7) << "001K 792";
        QTest::newRow("negative") << "-5" << qint64(-5) << "000";
    }
    void pasting() {
        QFETCH(QString, pasted);
        QFETCH(qint64, count);
        QFETCH(QString, display);
        DialogFixture f;
        auto* edit = qobject_cast<QLineEdit*>(f.widget(IDC_TEXT_COUNT));
        QVERIFY(edit);
        QGuiApplication::clipboard()->setText(pasted);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // The field keeps the pasted text exactly, blank, sign and letters included; only the
        // number taken from it is reduced to what converts.
        QCOMPARE(QString::fromStdString(f.text(IDC_TEXT_COUNT)), pasted);
        QCOMPARE(GenSettings.textRecordCount, count);
        QCOMPARE(QString::fromStdString(f.text(IDC_TEXT_SIZE)), display);
    }
};

QTEST_MAIN(TestSizeCalc)
#include "test_size_calc.moc"
