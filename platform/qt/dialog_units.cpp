// Dialog-unit arithmetic; see dialog_units.h for why it is exact.
#include "platform/qt/dialog_units.h"

#include <QFontMetrics>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <limits>

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    // Widened before multiplying, since the product of two ints can overflow an int.
    const std::int64_t product = std::int64_t(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t p = std::llabs(product);
    const std::int64_t d = std::llabs(std::int64_t(denominator));
    // Adding half the divisor to magnitudes sends halves away from zero: -5 * 6 / 4 gives (60 + 4)
    // / 8 = 8, returned as -8.
    const std::int64_t rounded = (2 * p + d) / (2 * d);
    if (rounded > std::numeric_limits<int>::max())
        return -1;
    return int(negative ? -rounded : rounded);
}

DialogBaseUnits DialogBaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // 52 letters over 26 is twice the average, so the halving rounds up: 390 gives 15, then 8.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(const QRect& units, DialogBaseUnits base) {
    // Position and size round separately: with base.x 7, x 2 and width 2 each become 4, ending at
    // 8, though 4 units alone make 7.
    return QRect(MulDiv(units.x(), base.x, 4), MulDiv(units.y(), base.y, 8),
                 MulDiv(units.width(), base.x, 4), MulDiv(units.height(), base.y, 8));
}
