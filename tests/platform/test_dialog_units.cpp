// Dialog-unit arithmetic: the Windows rounding rule and the base units of
// a font whose metrics are known (IPAGothic is fixed pitch: every Latin
// letter is half an em wide).
#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>

#include "platform/qt/dialog_units.h"

class TestDialogUnits : public QObject {
    Q_OBJECT

private slots:
    void mulDivRoundsHalfAwayFromZero_data();
    void mulDivRoundsHalfAwayFromZero();
    void baseUnitsOfAKnownFont();
    void rectanglesScaleByQuartersAndEighths();
};

void TestDialogUnits::mulDivRoundsHalfAwayFromZero_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact") << 8 << 6 << 4 << 12;
    QTest::newRow("half up") << 1 << 6 << 4 << 2;
    QTest::newRow("4.5 up") << 3 << 6 << 4 << 5;
    QTest::newRow("below half") << 5 << 5 << 4 << 6;      // 6.25
    QTest::newRow("above half") << 3 << 13 << 8 << 5;     // 4.875
    QTest::newRow("half, eighths") << 4 << 13 << 8 << 7;  // 6.5
    QTest::newRow("negative half") << -1 << 6 << 4 << -2; // away from zero
    QTest::newRow("negative divisor") << 1 << 6 << -4 << -2;
    QTest::newRow("wide product") << 2000000000 << 3 << 4 << 1500000000;
    QTest::newRow("result too big") << 2000000000 << 3 << 2 << -1;
    QTest::newRow("zero divisor") << 5 << 5 << 0 << -1;
}

void TestDialogUnits::mulDivRoundsHalfAwayFromZero() {
    QFETCH(int, number);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(int, expected);
    QCOMPARE(MulDiv(number, numerator, denominator), expected);
}

void TestDialogUnits::baseUnitsOfAKnownFont() {
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(12);
    if (QFontInfo(font).family() != QStringLiteral("IPAGothic"))
        QSKIP("IPAGothic is not installed");
    const DialogBaseUnits base = DialogBaseUnitsOf(font);
    // 52 letters of 6 px: (312 / 26 + 1) / 2 = 6.
    QCOMPARE(base.x, 6);
    QCOMPARE(base.y, QFontMetrics(font).height());

    font.setPixelSize(15); // 7.5 px letters: 390 / 26 = 15, (15 + 1) / 2 = 8
    QCOMPARE(DialogBaseUnitsOf(font).x, 8);
}

void TestDialogUnits::rectanglesScaleByQuartersAndEighths() {
    // The record-count edit of the template with base units 6 x 12:
    // 91.5, 97.5 and 19.5 all round up.
    QCOMPARE(DialogUnitsToPixels(QRect(61, 12, 65, 13), {6, 12}), QRect(92, 18, 98, 20));
    QCOMPARE(DialogUnitsToPixels(QRect(0, 0, 234, 201), {7, 15}), QRect(0, 0, 410, 377));
}

QTEST_MAIN(TestDialogUnits)
#include "test_dialog_units.moc"
