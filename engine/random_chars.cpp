// The random source is the published MT19937-64, kept bit for bit: the
// files must equal what the reference generator gives for the same key,
// so the seeding, regeneration and tempering below are its own routines.
//
// Speed matters because every data character costs one draw (254 million
// for the default TEXT job). The fill routines therefore work on whole
// stretches of the already regenerated state, and their loops are written
// so that the compiler can run several words side by side: tempering is
// shifts and masks, and the remainders by 10 and 52 are built from
// remainders by 2 and 5, and by 4 and 13, each found by folding the word
// (2^32 = 1 mod 5, 2^12 = 1 mod 13) and a small exact multiplication,
// with no 64-bit division. Where the compiler can, the loops are built for
// several instruction sets and the best one is chosen at start-up. They
// still take exactly one output per character, in file order, and give
// exactly "table[r % 10]" and "table[r % 52]", so they write the same
// characters as calling RandomChar one at a time.
#include "engine/random_chars.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/core/crt.h"

// Builds a function for several x86-64 instruction sets and picks one when
// the program loads; elsewhere the plain build is used.
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define MORVANE_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
#endif
#ifndef MORVANE_VECTOR_CLONES
#define MORVANE_VECTOR_CLONES
#endif

namespace {

constexpr int kStateWords = 312;
constexpr int kMiddle = 156;
constexpr std::uint64_t kMatrixA = 0xB5026F5AA96619E9ULL;
constexpr std::uint64_t kUpperMask = 0xFFFFFFFF80000000ULL;
constexpr std::uint64_t kLowerMask = 0x7FFFFFFFULL;

constexpr char kDigits[] = "0123456789";
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

alignas(64) std::uint64_t g_state[kStateWords];
// Index of the next word to deliver; kStateWords + 1 marks "never seeded".
int g_index = kStateWords + 1;

std::atomic<ClockFunction> g_clock{nullptr};

void InitBySeed(std::uint64_t seed) {
    g_state[0] = seed;
    for (int i = 1; i < kStateWords; ++i) {
        const std::uint64_t prev = g_state[i - 1];
        g_state[i] = 6364136223846793005ULL * (prev ^ (prev >> 62)) + std::uint64_t(i);
    }
    g_index = kStateWords;
}

inline std::uint64_t Twist(std::uint64_t upper, std::uint64_t lower, std::uint64_t far) {
    const std::uint64_t x = (upper & kUpperMask) | (lower & kLowerMask);
    return far ^ (x >> 1) ^ ((std::uint64_t(0) - (x & 1)) & kMatrixA);
}

MORVANE_VECTOR_CLONES void Regenerate() {
    int i = 0;
    for (; i < kStateWords - kMiddle; ++i)
        g_state[i] = Twist(g_state[i], g_state[i + 1], g_state[i + kMiddle]);
    for (; i < kStateWords - 1; ++i)
        g_state[i] = Twist(g_state[i], g_state[i + 1], g_state[i + kMiddle - kStateWords]);
    g_state[kStateWords - 1] = Twist(g_state[kStateWords - 1], g_state[0], g_state[kMiddle - 1]);
    g_index = 0;
}

inline std::uint64_t Temper(std::uint64_t x) {
    x ^= (x >> 29) & 0x5555555555555555ULL;
    x ^= (x << 17) & 0x71D67FFFEDA60000ULL;
    x ^= (x << 37) & 0xFFF7EEE000000000ULL;
    x ^= (x >> 43);
    return x;
}

// Makes at least one word ready to deliver and returns how many are.
inline int ReadyWords() {
    if (g_index >= kStateWords) {
        if (g_index == kStateWords + 1)
            InitBySeed(5489);
        Regenerate();
    }
    return kStateWords - g_index;
}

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

MORVANE_VECTOR_CLONES void DigitsFrom(const std::uint64_t* words, int n, char* out) {
    for (int k = 0; k < n; ++k)
        out[k] = DigitOf(Temper(words[k]));
}

MORVANE_VECTOR_CLONES void LettersFrom(const std::uint64_t* words, int n, char* out) {
    for (int k = 0; k < n; ++k)
        out[k] = LetterOf(Temper(words[k]));
}

// A letter at odd record positions, a digit at even ones; firstOdd is 1
// when out[0] is at an odd position.
MORVANE_VECTOR_CLONES void AlternatingFrom(const std::uint64_t* words, int n, char* out,
                                           unsigned firstOdd) {
    for (int k = 0; k < n; ++k) {
        const std::uint64_t r = Temper(words[k]);
        const char digit = DigitOf(r);
        const char letter = LetterOf(r);
        out[k] = ((unsigned(k) ^ firstOdd) & 1u) ? letter : digit;
    }
}

enum class Pattern { Digits, Letters, Alternating };

// Fills out[0..count) taking one output per character. For Alternating,
// out[0] is at an even record position.
void Fill(char* out, std::int64_t count, Pattern pattern) {
    std::int64_t done = 0;
    while (done < count) {
        const int n = int(std::min<std::int64_t>(count - done, ReadyWords()));
        const std::uint64_t* words = g_state + g_index;
        switch (pattern) {
        case Pattern::Digits:
            DigitsFrom(words, n, out + done);
            break;
        case Pattern::Letters:
            LettersFrom(words, n, out + done);
            break;
        case Pattern::Alternating:
            AlternatingFrom(words, n, out + done, unsigned(done & 1));
            break;
        }
        g_index += n;
        done += n;
    }
}

bool IsKnownMode(CharMode mode) {
    return mode == CharMode::Digits || mode == CharMode::Letters || mode == CharMode::Alphanumeric;
}

} // namespace

void SeedRandom(const std::uint64_t key[4]) {
    constexpr int keyLength = 4;
    InitBySeed(19650218ULL);
    int i = 1;
    int j = 0;
    for (int k = std::max(kStateWords, keyLength); k != 0; --k) {
        const std::uint64_t prev = g_state[i - 1];
        g_state[i] = (g_state[i] ^ ((prev ^ (prev >> 62)) * 3935559000370003845ULL)) + key[j] +
                     std::uint64_t(j);
        ++i;
        ++j;
        if (i >= kStateWords) {
            g_state[0] = g_state[kStateWords - 1];
            i = 1;
        }
        if (j >= keyLength)
            j = 0;
    }
    for (int k = kStateWords - 1; k != 0; --k) {
        const std::uint64_t prev = g_state[i - 1];
        g_state[i] =
            (g_state[i] ^ ((prev ^ (prev >> 62)) * 2862933555777941757ULL)) - std::uint64_t(i);
        ++i;
        if (i >= kStateWords) {
            g_state[0] = g_state[kStateWords - 1];
            i = 1;
        }
    }
    g_state[0] = 1ULL << 63;
    g_index = kStateWords;
}

std::uint64_t NextRandom64() {
    ReadyWords();
    return Temper(g_state[g_index++]);
}

char RandomChar(CharMode mode, std::int64_t position) {
    switch (mode) {
    case CharMode::Digits:
        return kDigits[NextRandom64() % 10];
    case CharMode::Letters:
        return kLetters[NextRandom64() % 52];
    case CharMode::Alphanumeric:
        // Test the low bit, not "% 2 == 1", so negative odd positions count as odd.
        return (position & 1) ? kLetters[NextRandom64() % 52] : kDigits[NextRandom64() % 10];
    }
    return '\0';
}

void FillRandomChars(char* out, std::int64_t count, CharMode mode, std::int64_t position) {
    if (count <= 0 || !IsKnownMode(mode))
        return;
    if (mode == CharMode::Digits || (mode == CharMode::Alphanumeric && !(position & 1)))
        Fill(out, count, Pattern::Digits);
    else
        Fill(out, count, Pattern::Letters);
}

void FillRandomRecord(char* out, std::int64_t count, CharMode mode) {
    if (count <= 0 || !IsKnownMode(mode))
        return;
    if (mode == CharMode::Alphanumeric)
        Fill(out, count, Pattern::Alternating);
    else
        FillRandomChars(out, count, mode, 0);
}

void FillRandomFields(char* out, std::int64_t fieldCount, std::int64_t fieldLength, CharMode mode,
                      std::int64_t firstField) {
    if (fieldCount <= 0 || fieldLength <= 0 || !IsKnownMode(mode))
        return;
    if (mode != CharMode::Alphanumeric) {
        Fill(out, fieldCount * fieldLength,
             mode == CharMode::Digits ? Pattern::Digits : Pattern::Letters);
        return;
    }
    // Both characters for every output, then each field takes its own kind:
    // the tables are cheap next to a call per short field.
    std::int64_t field = 0;
    std::int64_t inField = 0; // characters of the current field already placed
    char digits[kStateWords];
    char letters[kStateWords];
    while (field < fieldCount) {
        const std::int64_t left = (fieldCount - field) * fieldLength - inField;
        const int n = int(std::min<std::int64_t>(left, ReadyWords()));
        const std::uint64_t* words = g_state + g_index;
        DigitsFrom(words, n, digits);
        LettersFrom(words, n, letters);
        for (int k = 0; k < n;) {
            const int take = int(std::min<std::int64_t>(fieldLength - inField, n - k));
            const char* from = ((firstField + field) & 1) ? letters : digits;
            std::memcpy(out, from + k, std::size_t(take));
            out += take;
            k += take;
            inField += take;
            if (inField == fieldLength) {
                inField = 0;
                ++field;
            }
        }
        g_index += n;
    }
}

void BuildClockKey(std::uint64_t key[4]) {
    const ClockFunction clock = g_clock.load();
    for (int k = 0; k < 4; ++k) {
        const std::int64_t now = clock ? clock(nullptr) : _time64(nullptr);
        key[k] = std::uint64_t(std::uint32_t(now));
    }
}

void SetClockForTesting(ClockFunction clock) {
    g_clock.store(clock);
}
