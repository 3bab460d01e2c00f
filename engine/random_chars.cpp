// The random source is the published MT19937-64, kept bit for bit: the
// files must equal what the reference generator gives for the same key,
// so the seeding, regeneration and tempering below are its own routines.
//
// Speed matters because every data character costs one draw (254 million
// for the default TEXT job). The fill routines therefore work on whole
// stretches of the already regenerated state: they temper and map a run of
// words in one tight loop with the table size as a compile-time constant,
// so the remainders become multiplications and the loop carries no calls.
// They still take exactly one output per character, in file order, so they
// give the same characters as calling RandomChar one at a time.
#include "engine/random_chars.h"

#include <algorithm>
#include <atomic>

#include "platform/core/crt.h"

namespace {

constexpr int kStateWords = 312;
constexpr int kMiddle = 156;
constexpr std::uint64_t kMatrixA = 0xB5026F5AA96619E9ULL;
constexpr std::uint64_t kUpperMask = 0xFFFFFFFF80000000ULL;
constexpr std::uint64_t kLowerMask = 0x7FFFFFFFULL;

constexpr char kDigits[] = "0123456789";
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::uint64_t g_state[kStateWords];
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
    return far ^ (x >> 1) ^ ((x & 1) ? kMatrixA : 0);
}

void Regenerate() {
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

template <unsigned Modulus> void FillFromTable(char* out, std::int64_t count, const char* table) {
    while (count > 0) {
        const int n = int(std::min<std::int64_t>(count, ReadyWords()));
        const std::uint64_t* words = g_state + g_index;
        for (int k = 0; k < n; ++k)
            out[k] = table[Temper(words[k]) % Modulus];
        g_index += n;
        out += n;
        count -= n;
    }
}

// Digit at every even position of the record, letter at every odd one.
void FillAlternating(char* out, std::int64_t count) {
    std::int64_t position = 0;
    while (position < count) {
        const int n = int(std::min<std::int64_t>(count - position, ReadyWords()));
        const std::uint64_t* words = g_state + g_index;
        char* dst = out + position;
        int k = 0;
        if (position & 1) {
            dst[0] = kLetters[Temper(words[0]) % 52];
            k = 1;
        }
        for (; k + 1 < n; k += 2) {
            dst[k] = kDigits[Temper(words[k]) % 10];
            dst[k + 1] = kLetters[Temper(words[k + 1]) % 52];
        }
        if (k < n)
            dst[k] = ((position + k) & 1) ? kLetters[Temper(words[k]) % 52]
                                          : kDigits[Temper(words[k]) % 10];
        g_index += n;
        position += n;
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
        FillFromTable<10>(out, count, kDigits);
    else
        FillFromTable<52>(out, count, kLetters);
}

void FillRandomRecord(char* out, std::int64_t count, CharMode mode) {
    if (count <= 0 || !IsKnownMode(mode))
        return;
    if (mode == CharMode::Alphanumeric)
        FillAlternating(out, count);
    else
        FillRandomChars(out, count, mode, 0);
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
