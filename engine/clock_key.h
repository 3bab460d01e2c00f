// The clock key: what a run seeds its generator from when its caller gives
// no key of its own (the dialog never does), and the seam through which
// tests fix the clock it reads.
#pragma once

#include <cstdint>

// Builds a run's clock key: four separate readings of the calendar clock,
// each cut to its low 32 bits and zero-extended. The readings normally fall
// within one second and give four equal words; when they straddle a second
// boundary the key has a step in it.
void BuildClockKey(std::uint64_t key[4]);

// Test seam: the clock that BuildClockKey reads (null restores _time64).
using ClockFunction = std::int64_t (*)(std::int64_t*);
void SetClockForTesting(ClockFunction clock);
