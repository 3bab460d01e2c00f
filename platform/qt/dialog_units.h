// Dialog units: the unit of dialog templates, a fraction of the dialog
// font's average character size, so that a layout grows with its font. The
// conversion follows the Windows rules exactly because the template's
// numbers were chosen against them: a control one unit too wide or too
// narrow would show as clipped text or a gap.
#pragma once

#include <QFont>
#include <QRect>

struct DialogBaseUnits {
    int x; // average character width in pixels
    int y; // character height in pixels
};

// number * numerator / denominator computed in 64 bits and rounded to the
// nearest integer, halves away from zero; -1 when denominator is 0 or the
// result does not fit in an int.
int MulDiv(int number, int numerator, int denominator);

// The base units of a font: x is the average width of "A".."Z" "a".."z"
// rounded as (width / 26 + 1) / 2, y the font's line height.
DialogBaseUnits DialogBaseUnitsOf(const QFont& font);

// Pixels of a rectangle given in dialog units: x and width scale by x / 4,
// y and height by y / 8.
QRect DialogUnitsToPixels(const QRect& units, DialogBaseUnits base);
