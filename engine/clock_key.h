// The clock key: what a run seeds its generator from when its caller gives
// no key of its own (the dialog never does), and the seam through which
// tests fix the clock it reads.
#pragma once

#include <array>
#include <cstdint>

// The key word of a calendar second: its low 32 bits, zero-extended.
constexpr std::uint64_t KeyWordOfSecond(std::int64_t second) {
    return std::uint64_t(std::uint32_t(std::uint64_t(second)));
}

// The key a run gets whose four clock readings all fall in second: four
// equal words, KeyWordOfSecond(second). A file the dialog made in that
// second is made again from it (morvane-cli --seed).
constexpr std::array<std::uint64_t, 4> KeyOfSecond(std::int64_t second) {
    const std::uint64_t word = KeyWordOfSecond(second);
    return {word, word, word, word};
}

// Builds a run's clock key: four separate readings of the calendar clock,
// each its KeyWordOfSecond. The readings normally fall within one second
// and give KeyOfSecond of it; when they straddle a second boundary the key
// has a step in it.
void BuildClockKey(std::uint64_t key[4]);

// Test seam: the clock that BuildClockKey reads (null restores the
// calendar clock).
using ClockFunction = std::int64_t (*)(std::int64_t*);
void SetClockForTesting(ClockFunction clock);
