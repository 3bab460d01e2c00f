// The unit-grouped text of a size, as the dialog's displays show it, and
// the checked arithmetic that sizes are computed with; kept in the engine
// so that every front end computes and shows a job's size the same way.
#pragma once

#include <cstdint>

// Rewrites a digit-grouped number as FormatDigitGroups makes it ("1,234",
// one to seven groups) into three-digit groups marked with the units K, M,
// G and T counted from the right: "256,000,000" gives "256M 000K 000",
// "7" gives "007". Five or more commas (10^15 and more) give the empty
// text. The result lives in a static buffer owned by this function and is
// valid until the next call; not for use from two threads at once.
const char* FormatUnitGroups(const char* text);

// A signed 64-bit value computed with overflow detection. A step whose
// exact result leaves the range gives the bound it passed (INT64_MAX when
// positive, INT64_MIN when negative) and marks the value saturated, never
// a wrapped number; later steps keep the bound (times 0 gives an exact 0).
struct CheckedInt {
    std::int64_t value = 0;
    bool saturated = false;
};
CheckedInt CheckedAdd(CheckedInt a, std::int64_t b);
CheckedInt CheckedMul(CheckedInt a, std::int64_t b);
