// Random characters for the generated files: one MT19937-64 generator for
// the process, seeded by each run from a key of four words, and the rule
// by which a character mode and a position pick the character table.
#pragma once

#include <cstdint>

#include "engine/gen_settings.h"

// Seeds the generator by the reference array seeding (init_by_array64)
// with a key of four words. After it the generator's output equals the
// published MT19937-64 reference seeded with the same key.
void SeedRandom(const std::uint64_t key[4]);

// The next 64-bit output (genrand64_int64). A generator never seeded first
// seeds itself with 5489, as the reference does.
std::uint64_t NextRandom64();

// Draws exactly one output r and returns "0123456789"[r % 10] for Digits,
// "A..Za..z"[r % 52] for Letters, and for Alphanumeric a letter at an odd
// position and a digit at an even one. Any other mode draws nothing and
// returns '\0'.
char RandomChar(CharMode mode, std::int64_t position);

// Fills out[0..count) with RandomChar(mode, position) for one position
// (CSV fields) — the same draws as calling RandomChar count times.
void FillRandomChars(char* out, std::int64_t count, CharMode mode, std::int64_t position);

// Fills out with fieldCount fields of fieldLength characters, back to back
// with nothing between them: field f (f = 0 .. fieldCount - 1) takes
// RandomChar(mode, firstField + f) for each of its characters. The same
// draws as calling FillRandomChars once per field, in one pass (CSV
// records, whose fields are short).
void FillRandomFields(char* out, std::int64_t fieldCount, std::int64_t fieldLength, CharMode mode,
                      std::int64_t firstField);

// Fills out[0..count) with RandomChar(mode, j) for j = 0 .. count - 1
// (TEXT records) — the same draws as calling RandomChar count times.
void FillRandomRecord(char* out, std::int64_t count, CharMode mode);

// Builds a run's clock key: four separate readings of the calendar clock,
// each cut to its low 32 bits and zero-extended.
void BuildClockKey(std::uint64_t key[4]);

// Test seam: the clock that BuildClockKey reads (null restores _time64).
using ClockFunction = std::int64_t (*)(std::int64_t*);
void SetClockForTesting(ClockFunction clock);
