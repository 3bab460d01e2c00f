// The mapping from generator words to characters, kept apart from the
// generator so that a faster build of it can replace this one without
// touching the generator or its callers.
#pragma once

#include <cstdint>

// The MT19937-64 output tempering of one state word.
inline std::uint64_t TemperWord(std::uint64_t x) {
    x ^= (x >> 29) & 0x5555555555555555ULL;
    x ^= (x << 17) & 0x71D67FFFEDA60000ULL;
    x ^= (x << 37) & 0xFFF7EEE000000000ULL;
    x ^= (x >> 43);
    return x;
}

// Each function reads n untempered state words, tempers each one and
// writes one character per word to out[0..n): "0123456789"[r % 10] for a
// digit, "A..Za..z"[r % 52] for a letter, r being the tempered word.
void DigitsFrom(const std::uint64_t* words, int n, char* out);
void LettersFrom(const std::uint64_t* words, int n, char* out);
// A letter where the position is odd and a digit where it is even;
// firstOdd is 1 when out[0] stands at an odd position, else 0.
void AlternatingFrom(const std::uint64_t* words, int n, char* out, unsigned firstOdd);
