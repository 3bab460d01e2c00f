// Random characters for the generated files: the calls a run makes on the
// process's one MT19937-64 generator (an Mt19937_64, never seeded at
// program start), which each run seeds from a key of four words.
#pragma once

#include <cstdint>

#include "engine/gen_settings.h"

class Mt19937_64;

// The process's generator itself, for a run that makes some of its
// characters on another generator (a copy moved ahead) and then carries
// on from where that one ended.
Mt19937_64& RandomGenerator();

// Seeds the generator by the reference array seeding (init_by_array64)
// with a key of four words. After it the generator's output equals the
// published MT19937-64 reference seeded with the same key.
void SeedRandom(const std::uint64_t key[4]);

// The next output of the process's generator (Mt19937_64::operator(),
// which seeds a generator never seeded with the reference default).
std::uint64_t NextRandom64();

// Advances the process's generator as draws outputs would
// (Mt19937_64::discard).
void DiscardRandom(std::uint64_t draws);

// One character of one draw, as Mt19937_64::Char.
char RandomChar(CharMode mode, std::int64_t position);

// The fills of Mt19937_64 (FillChars, FillFields, FillRecord) on the
// process's generator: the same draws and characters as calling
// RandomChar once per character.
void FillRandomChars(char* out, std::int64_t count, CharMode mode, std::int64_t position);
void FillRandomFields(char* out, std::int64_t fieldCount, std::int64_t fieldLength, CharMode mode,
                      std::int64_t firstField);
void FillRandomRecord(char* out, std::int64_t count, CharMode mode);

// Builds a run's clock key: four separate readings of the calendar clock,
// each cut to its low 32 bits and zero-extended.
void BuildClockKey(std::uint64_t key[4]);

// Test seam: the clock that BuildClockKey reads (null restores _time64).
using ClockFunction = std::int64_t (*)(std::int64_t*);
void SetClockForTesting(ClockFunction clock);
