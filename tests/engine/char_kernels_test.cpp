// The character kernels on every path this CPU offers, forced one by one,
// against a plain reference that tempers each word and takes a real "%".
// The words mix random ones with words chosen so that their tempered value
// sits on or next to a multiple of 10 and 52, at the ends of the range, or
// fills the pieces the remainder is folded from; the lengths cross every
// vector width and the generator's 312-word block, and the buffers are
// offset so that loads and stores are unaligned. Bytes around the output
// must stay untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/char_kernels.h"
#include "engine_test_support.h"

namespace {

constexpr char kDigits[] = "0123456789";
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::uint64_t Temper(std::uint64_t x) {
    x ^= (x >> 29) & 0x5555555555555555ULL;
    x ^= (x << 17) & 0x71D67FFFEDA60000ULL;
    x ^= (x << 37) & 0xFFF7EEE000000000ULL;
    x ^= (x >> 43);
    return x;
}

// The state word whose tempered value is y: each step undone in reverse,
// the shifted ones by repeating until every bit has been corrected.
std::uint64_t Untemper(std::uint64_t y) {
    y ^= y >> 43;
    y ^= (y << 37) & 0xFFF7EEE000000000ULL;
    std::uint64_t x = y;
    for (int i = 0; i < 4; ++i)
        x = y ^ ((x << 17) & 0x71D67FFFEDA60000ULL);
    y = x;
    for (int i = 0; i < 3; ++i)
        x = y ^ ((x >> 29) & 0x5555555555555555ULL);
    return x;
}

char RefDigit(std::uint64_t word) {
    return kDigits[Temper(word) % 10];
}
char RefLetter(std::uint64_t word) {
    return kLetters[Temper(word) % 52];
}

std::vector<std::uint64_t> TemperedEdges() {
    std::vector<std::uint64_t> v = {0,
                                    1,
                                    9,
                                    10,
                                    25,
                                    26,
                                    51,
                                    52,
                                    ~0ULL,
                                    ~0ULL - 1,
                                    1ULL << 63,
                                    (1ULL << 63) - 1,
                                    0xFFFFFFULL,
                                    0x1000000ULL,
                                    0xFFFFFFFFFFFFULL,
                                    0xFFFF000000000000ULL,
                                    0xFFFFFF000000ULL,
                                    0xFFFEFFFFFEFFFFFEULL,
                                    0xFFFFFFFFULL,
                                    0x100000000ULL};
    // Near multiples of 520 (both tables wrap there), small and large.
    const std::uint64_t top = ~0ULL - ~0ULL % 520; // the largest multiple
    for (std::uint64_t m : {std::uint64_t(520), std::uint64_t(520) * 1000003, top - 520, top}) {
        v.push_back(m - 1);
        v.push_back(m);
        v.push_back(m + 1);
    }
    for (std::uint64_t k = 0; k < 52; ++k)
        v.push_back(~0ULL - 519 - k); // every letter just below the top
    return v;
}

// Random words with the edge words spread so that each lands in several
// different lanes and vector positions.
std::vector<std::uint64_t> TestWords() {
    std::mt19937_64 random(20240611);
    std::vector<std::uint64_t> words(1200);
    for (auto& w : words)
        w = random();
    const auto edges = TemperedEdges();
    std::size_t at = 0;
    for (int round = 0; round < 3; ++round) {
        for (const std::uint64_t y : edges) {
            words[at % words.size()] = Untemper(y);
            at += 3 + round;
        }
    }
    words[1] = 0; // raw state words at the ends as well
    words[2] = ~0ULL;
    return words;
}

constexpr std::size_t kLengths[] = {0, 1, 7, 31, 63, 64, 65, 255, 312, 313, 1000};
constexpr std::size_t kWordOffsets[] = {0, 1, 5};
constexpr std::size_t kOutOffsets[] = {0, 3};
constexpr char kGuard = '#';
constexpr std::size_t kGuardBytes = 80;

// Runs call on out + outOffset with guard bytes before and after, checks
// the guards and returns the n characters written.
template <class Call> std::string Written(std::size_t n, std::size_t outOffset, Call call) {
    std::string buffer(kGuardBytes + outOffset + n + kGuardBytes, kGuard);
    call(buffer.data() + kGuardBytes + outOffset);
    const std::string before = buffer.substr(0, kGuardBytes + outOffset);
    const std::string after = buffer.substr(kGuardBytes + outOffset + n);
    EXPECT_EQ(before, std::string(before.size(), kGuard)) << "written before out";
    EXPECT_EQ(after, std::string(after.size(), kGuard)) << "written past out[n - 1]";
    return buffer.substr(kGuardBytes + outOffset, n);
}

class CharKernelsTest : public ::testing::Test {
protected:
    void TearDown() override { ResetCharKernelPath(); }

    // Every path, length and offset: expected(words, n) is the reference
    // text, call(words, n, out) the kernel under test.
    template <class Expected, class Call> void ForEachCase(Expected expected, Call call) {
        const auto words = TestWords();
        for (const CharKernelPath path : enginetest::AvailableKernelPaths()) {
            ASSERT_TRUE(ForceCharKernelPath(path));
            ASSERT_EQ(ActiveCharKernelPath(), path);
            for (const std::size_t n : kLengths) {
                for (const std::size_t wordOffset : kWordOffsets) {
                    for (const std::size_t outOffset : kOutOffsets) {
                        SCOPED_TRACE(std::string(CharKernelPathName(path)) + " n=" +
                                     std::to_string(n) + " words+" + std::to_string(wordOffset) +
                                     " out+" + std::to_string(outOffset));
                        const std::uint64_t* w = words.data() + wordOffset;
                        const std::string got =
                            Written(n, outOffset, [&](char* out) { call(w, n, out); });
                        ASSERT_EQ(got, expected(w, n));
                    }
                }
            }
        }
    }
};

TEST_F(CharKernelsTest, EdgeWordsTemperAsIntended) {
    for (const std::uint64_t y : TemperedEdges())
        ASSERT_EQ(Temper(Untemper(y)), y) << y;
}

TEST_F(CharKernelsTest, DigitsAndLettersMatchReferenceOnEveryPath) {
    ForEachCase(
        [](const std::uint64_t* w, std::size_t n) {
            std::string s;
            for (std::size_t k = 0; k < n; ++k)
                s += RefDigit(w[k]);
            return s;
        },
        [](const std::uint64_t* w, std::size_t n, char* out) { DigitsFromWords(w, n, out); });
    ForEachCase(
        [](const std::uint64_t* w, std::size_t n) {
            std::string s;
            for (std::size_t k = 0; k < n; ++k)
                s += RefLetter(w[k]);
            return s;
        },
        [](const std::uint64_t* w, std::size_t n, char* out) { LettersFromWords(w, n, out); });
}

TEST_F(CharKernelsTest, AlternatingMatchesReferenceOnEveryPath) {
    for (const unsigned firstOdd : {0u, 1u, 3u}) {
        SCOPED_TRACE("firstOdd=" + std::to_string(firstOdd));
        ForEachCase(
            [&](const std::uint64_t* w, std::size_t n) {
                std::string s;
                for (std::size_t k = 0; k < n; ++k)
                    s += ((k + firstOdd) % 2 == 1) ? RefLetter(w[k]) : RefDigit(w[k]);
                return s;
            },
            [&](const std::uint64_t* w, std::size_t n, char* out) {
                AlternatingFromWords(w, n, out, firstOdd);
            });
    }
}

TEST_F(CharKernelsTest, FieldsMatchReferenceOnEveryPath) {
    // Short fields wrap inside one vector; a field of 4 makes the cycle as
    // long as an AVX-512 vector, of 2 as long as an AVX2 one; cycles that
    // divide a whole block of vectors (fields of 1, 2, 4, 8, 16, 32) repeat
    // from block to block and are looked up rather than worked out; fields
    // of a multiple of 8 from a phase that is one take one table per
    // AVX-512 vector; long fields outlast whole calls.
    for (const std::uint32_t length :
         {1u, 2u, 3u, 4u, 5u, 8u, 9u, 16u, 31u, 32u, 64u, 255u, 700u}) {
        for (const std::uint32_t phase : {0u, 1u, length - 1, length, 2 * length - 1}) {
            if (phase >= 2 * length)
                continue;
            SCOPED_TRACE("fieldLength=" + std::to_string(length) +
                         " phase=" + std::to_string(phase));
            ForEachCase(
                [&](const std::uint64_t* w, std::size_t n) {
                    std::string s;
                    for (std::size_t k = 0; k < n; ++k) {
                        const bool letter = (phase + k) % (2 * length) < length;
                        s += letter ? RefLetter(w[k]) : RefDigit(w[k]);
                    }
                    return s;
                },
                [&](const std::uint64_t* w, std::size_t n, char* out) {
                    const std::uint32_t next = FieldsFromWords(w, n, out, length, phase);
                    EXPECT_EQ(next, (phase + n) % (2 * length));
                });
        }
    }
}

// A CSV record made the way a caller walks the generator's blocks: one call
// per stretch of at most 312 words, the phase carried from call to call.
TEST_F(CharKernelsTest, FieldsCarryThePhaseAcrossCalls) {
    const auto words = TestWords();
    const std::size_t n = 1000;
    const std::uint32_t length = 7;
    std::string expected;
    for (std::size_t k = 0; k < n; ++k)
        expected += (k % 14 < 7) ? RefLetter(words[k]) : RefDigit(words[k]);
    for (const CharKernelPath path : enginetest::AvailableKernelPaths()) {
        ASSERT_TRUE(ForceCharKernelPath(path));
        std::string got(n, kGuard);
        std::uint32_t phase = 0;
        for (std::size_t k = 0; k < n; k += 312) {
            const std::size_t take = std::min<std::size_t>(312, n - k);
            phase = FieldsFromWords(words.data() + k, take, got.data() + k, length, phase);
        }
        EXPECT_EQ(got, expected) << CharKernelPathName(path);
    }
}

// Every count of fields of 8 around the vector's eight (and a whole CSV
// record's 31 inner fields), from unaligned input to unaligned output, with
// the bytes of every field distinct so that a shifted or swapped byte shows.
TEST_F(CharKernelsTest, FieldsOfEightAreSeparatedOnEveryPath) {
    std::string from;
    for (int k = 0; k < 8 * 40 + 1; ++k)
        from += char(33 + k % 90);
    for (const CharKernelPath path : enginetest::AvailableKernelPaths()) {
        ASSERT_TRUE(ForceCharKernelPath(path));
        for (std::size_t fields = 0; fields <= 40; ++fields) {
            for (const char separator : {',', '\xFF'}) {
                SCOPED_TRACE(std::string(CharKernelPathName(path)) +
                             " fields=" + std::to_string(fields));
                std::string expected;
                for (std::size_t f = 0; f < fields; ++f)
                    expected += from.substr(1 + 8 * f, 8) + separator;
                const std::string got = Written(9 * fields, 3, [&](char* out) {
                    SeparateFieldsOfEight(from.data() + 1, fields, out, separator);
                });
                ASSERT_EQ(got, expected);
            }
        }
    }
}

// The reference's one pass over the 312 words, written out plainly.
void ReferenceRegenerate(std::uint64_t* mt) {
    constexpr int kN = 312;
    constexpr int kM = 156;
    const std::uint64_t mag01[2] = {0, 0xB5026F5AA96619E9ULL};
    const std::uint64_t um = 0xFFFFFFFF80000000ULL;
    const std::uint64_t lm = 0x7FFFFFFFULL;
    int i = 0;
    for (; i < kN - kM; ++i) {
        const std::uint64_t x = (mt[i] & um) | (mt[i + 1] & lm);
        mt[i] = mt[i + kM] ^ (x >> 1) ^ mag01[x & 1];
    }
    for (; i < kN - 1; ++i) {
        const std::uint64_t x = (mt[i] & um) | (mt[i + 1] & lm);
        mt[i] = mt[i + (kM - kN)] ^ (x >> 1) ^ mag01[x & 1];
    }
    const std::uint64_t x = (mt[kN - 1] & um) | (mt[0] & lm);
    mt[kN - 1] = mt[kM - 1] ^ (x >> 1) ^ mag01[x & 1];
}

// Several passes in a row, so that the words each pass reads were made by
// the path under test.
TEST_F(CharKernelsTest, RegenerationMatchesTheReferenceOnEveryPath) {
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> start(312);
    for (std::uint64_t& w : start)
        w = random();
    start[0] = 1ULL << 63; // as the seeding leaves it
    start[155] = ~0ULL;
    start[156] = 0;
    std::vector<std::uint64_t> expected = start;
    for (int pass = 0; pass < 3; ++pass)
        ReferenceRegenerate(expected.data());
    for (const CharKernelPath path : enginetest::AvailableKernelPaths()) {
        ASSERT_TRUE(ForceCharKernelPath(path));
        std::vector<std::uint64_t> got = start;
        for (int pass = 0; pass < 3; ++pass)
            RegenerateWords(got.data());
        EXPECT_EQ(got, expected) << CharKernelPathName(path);
    }
}

TEST_F(CharKernelsTest, ForcingAPathTheCpuLacksChangesNothing) {
    EXPECT_TRUE(CharKernelPathAvailable(CharKernelPath::Portable));
    const CharKernelPath best = ActiveCharKernelPath();
    for (const CharKernelPath p : {CharKernelPath::Avx2, CharKernelPath::Avx512}) {
        if (!CharKernelPathAvailable(p)) {
            ASSERT_TRUE(ForceCharKernelPath(CharKernelPath::Portable));
            EXPECT_FALSE(ForceCharKernelPath(p));
            EXPECT_EQ(ActiveCharKernelPath(), CharKernelPath::Portable);
        }
    }
    ResetCharKernelPath();
    EXPECT_EQ(ActiveCharKernelPath(), best);
    // The default is the widest path available.
    EXPECT_EQ(best, enginetest::AvailableKernelPaths().back());
}

} // namespace
