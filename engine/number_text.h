// The sizes of a job and their unit-grouped text, as the dialog's displays
// show them; kept in the engine so that every front end computes and shows
// a job's size the same way.
#pragma once

#include <cstdint>

// Rewrites a digit-grouped number as FormatDigitGroups makes it ("1,234",
// one to seven groups) into three-digit groups marked with the units K, M,
// G and T counted from the right: "256,000,000" gives "256M 000K 000",
// "7" gives "007". Five or more commas (10^15 and more) give the empty
// text. The result lives in a static buffer owned by this function and is
// valid until the next call; not for use from two threads at once.
const char* FormatUnitGroups(const char* text);

// The sizes behind the dialog's displays. Each product is computed with
// overflow detection: a result beyond the signed 64-bit range is given as
// INT64_MAX when positive and INT64_MIN when negative, never wrapped.
// textRecordCount x (textRecordLength + 2): a TEXT record ends in CR LF.
std::int64_t TextDataSize(std::int64_t recordCount, std::int64_t recordLength);
// (fieldLength + 1) x fieldCount - 1: the fields and one "," between two.
std::int64_t CsvRecordLength(std::int64_t fieldLength, std::int64_t fieldCount);
// (recordLength + 2) x recordCount: a CSV record ends in CR LF.
std::int64_t CsvDataSize(std::int64_t recordLength, std::int64_t recordCount);
