// Every data character costs one generator word (254 million for the
// default TEXT job), so these loops are written for the compiler to run
// several words side by side: tempering is shifts and masks, and the
// remainders by 10 and 52 are built from remainders by 2 and 5, and by 4
// and 13, each found by folding the word (2^32 = 1 mod 5, 2^12 = 1 mod 13)
// and a small exact multiplication, with no 64-bit division. Where the
// compiler can, the loops are built for several instruction sets and the
// best one is chosen at start-up. They still give exactly "table[r % 10]"
// and "table[r % 52]".
#include "engine/char_kernels.h"

#include "engine/vector_clones.h"

namespace {

// r % 10 and r % 52 of a tempered output, as characters.
inline char DigitOf(std::uint64_t r) {
    // r % 5 by folding, then r % 10 from r % 2 and r % 5.
    const std::uint64_t a = (r & 0xFFFFFFFFu) + (r >> 32);           // < 2^33
    const std::uint32_t b = std::uint32_t((a & 0xFFFF) + (a >> 16)); // < 196,607
    const std::uint32_t c = (b & 0xFF) + (b >> 8);                   // < 1,023
    const std::uint32_t five = c - ((c * 205u) >> 10) * 5u;          // c / 5 exact below 1,023
    const std::uint32_t ten = five + 5u * ((five ^ std::uint32_t(r)) & 1u);
    return char('0' + ten);
}

inline char LetterOf(std::uint64_t r) {
    // r % 13 by folding, then r % 52 from r % 4 and r % 13.
    const std::uint64_t a = (r & 0xFFFFFFFFFULL) + (r >> 36); // < 2^36 + 2^28
    const std::uint32_t b =
        std::uint32_t((a & 0xFFF) + ((a >> 12) & 0xFFF) + (a >> 24)); // < 12,303
    const std::uint32_t c = (b & 0xFFF) + (b >> 12);                  // < 4,099
    const std::uint32_t thirteen = c - ((c * 5042u) >> 16) * 13u;     // c / 13 exact below 4,200
    const std::uint32_t index = thirteen + 13u * ((std::uint32_t(r) - thirteen) & 3u);
    // "A".."Z" then "a".."z": the lower case follows 6 codes after "Z".
    return char('A' + index + (index >= 26 ? 6 : 0));
}

} // namespace

MORVANE_VECTOR_CLONES void DigitsFrom(const std::uint64_t* words, int n, char* out) {
    for (int k = 0; k < n; ++k)
        out[k] = DigitOf(TemperWord(words[k]));
}

MORVANE_VECTOR_CLONES void LettersFrom(const std::uint64_t* words, int n, char* out) {
    for (int k = 0; k < n; ++k)
        out[k] = LetterOf(TemperWord(words[k]));
}

MORVANE_VECTOR_CLONES void AlternatingFrom(const std::uint64_t* words, int n, char* out,
                                           unsigned firstOdd) {
    for (int k = 0; k < n; ++k) {
        const std::uint64_t r = TemperWord(words[k]);
        const char digit = DigitOf(r);
        const char letter = LetterOf(r);
        out[k] = ((unsigned(k) ^ firstOdd) & 1u) ? letter : digit;
    }
}
