#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/char_kernels.h"
#include "engine/mt64_jump.h"
#include "engine_test_support.h"
#include "tools/mt64_charpoly/mt64_charpoly.h"

using namespace enginetest;

namespace {

constexpr int kN = 312;

// The published MT19937-64 routines written out again, independent of the
// engine, with the state in the open so that tests can set any index.
struct ReferenceMt {
    std::array<std::uint64_t, kN> mt{};
    // kN + 1 marks a state that was never seeded, while kN means seeded with the block used up.
    // Both make the next draw regenerate, but only the first seeds before it.
    int mti = kN + 1;

    // The loop leaves mti at kN, so the first draw after seeding regenerates the block before it
    // gives a word.
    void InitGenrand(std::uint64_t seed) {
        mt[0] = seed;
        for (mti = 1; mti < kN; ++mti)
            mt[mti] =
                6364136223846793005ULL * (mt[mti - 1] ^ (mt[mti - 1] >> 62)) + std::uint64_t(mti);
    }

    void InitByArray(const std::uint64_t* key, int length) {
        InitGenrand(19650218ULL);
        int i = 1, j = 0;
        for (int k = std::max(kN, length); k > 0; --k) {
            // Each word mixes in the one before it, so the order of the rounds matters. At the
            // wrap below, the last word is copied to mt[0] so that i = 1 finds it as its
            // predecessor.
            mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 62)) * 3935559000370003845ULL)) + key[j] +
                    std::uint64_t(j);
            ++i;
            ++j;
            if (i >= kN) {
                mt[0] = mt[kN - 1];
                i = 1;
            }
            if (j >= length)
                j = 0;
        }
        // With the four-word key the first loop runs 312 rounds and leaves i at 2, so these 311
        // rounds go through 2 to 311 and then 1, reaching each word but mt[0] once.
        for (int k = kN - 1; k > 0; --k) {
            mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 62)) * 2862933555777941757ULL)) -
                    std::uint64_t(i);
            ++i;
            if (i >= kN) {
                mt[0] = mt[kN - 1];
                i = 1;
            }
        }
        // Sets a bit that the recurrence reads, so the state can't be all zero, from which only
        // zeros would follow.
        mt[0] = 1ULL << 63;
    }

    std::uint64_t Next() {
        constexpr int kM = 156;
        constexpr std::uint64_t kMag[2] = {0, 0xB5026F5AA96619E9ULL};
        constexpr std::uint64_t kUm = 0xFFFFFFFF80000000ULL, kLm = 0x7FFFFFFFULL;
        if (mti >= kN) {
            if (mti == kN + 1)
                InitGenrand(5489);
            int i = 0;
            std::uint64_t x;
            // The block is rewritten in place, so the order matters: the first 156 words read
            // words not yet replaced, the next loop reads new ones from the front, and the last
            // word pairs with the new mt[0].
            for (; i < kN - kM; ++i) {
                x = (mt[i] & kUm) | (mt[i + 1] & kLm);
                mt[i] = mt[i + kM] ^ (x >> 1) ^ kMag[x & 1];
            }
            for (; i < kN - 1; ++i) {
                x = (mt[i] & kUm) | (mt[i + 1] & kLm);
                mt[i] = mt[i + (kM - kN)] ^ (x >> 1) ^ kMag[x & 1];
            }
            x = (mt[kN - 1] & kUm) | (mt[0] & kLm);
            mt[kN - 1] = mt[kM - 1] ^ (x >> 1) ^ kMag[x & 1];
            mti = 0;
        }
        std::uint64_t x = mt[mti++];
        x ^= (x >> 29) & 0x5555555555555555ULL;
        x ^= (x << 17) & 0x71D67FFFEDA60000ULL;
        x ^= (x << 37) & 0xFFF7EEE000000000ULL;
        x ^= (x >> 43);
        return x;
    }

    void Step(std::uint64_t draws) {
        for (std::uint64_t i = 0; i < draws; ++i)
            Next();
    }

    // JumpAhead works directly on this state's words; the tests compare mti afterwards too, so it
    // must come out where stepping would leave it.
    bool Jump(std::uint64_t draws) { return JumpAhead(mt.data(), mti, draws); }
};

constexpr std::uint64_t kKey12345[4] = {0x12345, 0x23456, 0x34567, 0x45678};

ReferenceMt Seeded5489() {
    ReferenceMt g;
    g.InitGenrand(5489);
    return g;
}

ReferenceMt Seeded12345() {
    ReferenceMt g;
    g.InitByArray(kKey12345, 4);
    return g;
}

// Same words, same index, and the same outputs from there on (across a
// regeneration, so that a wrong index would show as well).
void ExpectSameGenerator(ReferenceMt jumped, ReferenceMt stepped) {
    ASSERT_EQ(jumped.mti, stepped.mti);
    ASSERT_EQ(jumped.mt, stepped.mt);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(jumped.Next(), stepped.Next()) << "output " << i << " after the jump";
}

// Runs check with each kernel path this build and this CPU have forced in
// turn (the jump's squarings and Horner pass have one on each), and
// returns to the default path afterwards.
template <class Check> void OnEveryPath(Check check) {
    struct Reset {
        ~Reset() { ResetCharKernelPath(); }
    } reset;
    for (const CharKernelPath path : AvailableKernelPaths()) {
        ASSERT_TRUE(ForceCharKernelPath(path));
        SCOPED_TRACE(CharKernelPathName(path));
        check();
        if (testing::Test::HasFatalFailure())
            return;
    }
}

TEST(Mt64Reference, GivesThePublishedOutputs) {
    // The stepping the jump is checked against must itself be right.
    struct Case {
        const char* file;
        ReferenceMt generator;
    } cases[] = {{"mt64_array_12345.txt", Seeded12345()}, {"mt64_default_5489.txt", ReferenceMt()}};
    for (Case& c : cases) {
        const std::vector<std::uint64_t> expected = ReadVector(c.file);
        ASSERT_GE(expected.size(), 1000u) << c.file;
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(c.generator.Next(), expected[i]) << c.file << ", output " << i;
    }
}

// splitmix64, for a few fixed "random" distances.
std::uint64_t Mix(std::uint64_t& s) {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

TEST(Mt64Jump, EqualsSingleDrawsForEachDistance) {
    std::vector<std::uint64_t> distances = {0, 1, 311, 312, 313, 624, 1000007};
    std::uint64_t s = 12;
    for (int i = 0; i < 3; ++i)
        distances.push_back(Mix(s) % 100000000);
    std::sort(distances.begin(), distances.end());

    // A freshly seeded state, whose first word has low bits the recurrence
    // never uses, and a state in the middle of a block.
    ReferenceMt mid = Seeded12345();
    mid.Step(1000);
    const ReferenceMt starts[] = {Seeded5489(), mid};
    for (const ReferenceMt& start : starts) {
        ReferenceMt stepped = start;
        std::uint64_t done = 0;
        for (std::uint64_t j : distances) {
            stepped.Step(j - done);
            done = j;
            SCOPED_TRACE(testing::Message() << "jump of " << j << " from index " << start.mti);
            OnEveryPath([&] {
                ReferenceMt jumped = start;
                ASSERT_TRUE(jumped.Jump(j));
                ExpectSameGenerator(jumped, stepped);
            });
        }
    }
}

TEST(Mt64Jump, FromEveryPositionInTheBlock) {
    OnEveryPath([] {
        for (int index = 0; index <= kN; ++index) {
            ReferenceMt start = Seeded5489();
            start.mti = index;
            // One draw; to the end of the block; just past it; several blocks.
            const std::uint64_t distances[] = {1, std::uint64_t(kN - index),
                                               std::uint64_t(kN + 1 - index), 1000, 5000};
            for (std::uint64_t j : distances) {
                ReferenceMt stepped = start;
                stepped.Step(j);
                ReferenceMt jumped = start;
                ASSERT_TRUE(jumped.Jump(j));
                SCOPED_TRACE(testing::Message() << "jump of " << j << " from index " << index);
                ExpectSameGenerator(jumped, stepped);
            }
        }
    });
}

TEST(Mt64Jump, NeverSeededSeedsLikeTheFirstDraw) {
    ReferenceMt untouched;
    untouched.mt.fill(7);
    ReferenceMt zero = untouched;
    ASSERT_TRUE(zero.Jump(0));
    EXPECT_EQ(zero.mti, kN + 1);
    EXPECT_EQ(zero.mt, untouched.mt);

    for (std::uint64_t j : {std::uint64_t(1), std::uint64_t(1000007)}) {
        ReferenceMt stepped = untouched;
        stepped.Step(j);
        SCOPED_TRACE(testing::Message() << "jump of " << j);
        OnEveryPath([&] {
            ReferenceMt jumped = untouched;
            ASSERT_TRUE(jumped.Jump(j));
            ExpectSameGenerator(jumped, stepped);
        });
    }
}

TEST(Mt64Jump, RefusesAnIndexOutsideTheState) {
    // kN + 1 is still a valid index, the unseeded mark, so kN + 2 is the first one too high. A
    // refused jump must leave index and words untouched.
    for (int index : {-1, kN + 2, 100000}) {
        ReferenceMt g = Seeded12345();
        g.mti = index;
        const ReferenceMt before = g;
        EXPECT_FALSE(g.Jump(5)) << index;
        EXPECT_EQ(g.mti, index);
        EXPECT_EQ(g.mt, before.mt);
    }
}

TEST(Mt64Jump, TwoJumpsAdd) {
    // Distances far beyond stepping, up to the largest; the sums are equal
    // on each row, so the four sides must agree.
    struct Case {
        std::uint64_t a, b, c, d;
    } cases[] = {
        {1ULL << 20, 1ULL << 40, (1ULL << 40) + (1ULL << 20), 0},
        {1000007, (1ULL << 63) - 1, 1, (1ULL << 63) + 1000005},
        {1ULL << 63, 1ULL << 63, ~0ULL, 1},
        {123456789012345ULL, 987654321098765ULL, 987654321098765ULL, 123456789012345ULL},
    };
    ReferenceMt mid = Seeded12345();
    mid.Step(777);
    OnEveryPath([&] {
        for (const Case& c : cases) {
            ReferenceMt first = mid, second = mid;
            ASSERT_TRUE(first.Jump(c.a));
            ASSERT_TRUE(first.Jump(c.b));
            ASSERT_TRUE(second.Jump(c.c));
            ASSERT_TRUE(second.Jump(c.d));
            SCOPED_TRACE(testing::Message()
                         << c.a << " + " << c.b << " against " << c.c << " + " << c.d);
            ExpectSameGenerator(first, second);
        }
    });
}

TEST(Mt64Jump, LargeJumpsLeaveDifferentStates) {
    // Guards the sum test above against a jump that collapses large
    // distances to one state.
    OnEveryPath([] {
        ReferenceMt a = Seeded12345(), b = Seeded12345();
        ASSERT_TRUE(a.Jump(1ULL << 40));
        ASSERT_TRUE(b.Jump((1ULL << 40) + kN));
        EXPECT_EQ(a.mti, b.mti);
        EXPECT_NE(a.mt, b.mt);
    });
}

TEST(Mt64Jump, BuiltOnceEqualsJumpAheadOnEveryPath) {
    // Whole blocks, as a run takes them: a few, one making thread's
    // stretch of 24 MiB of one-draw characters and the pass past fifteen
    // others' (the sizes the run builds), and distances of every bit
    // length up to the largest.
    const std::uint64_t blocks[] = {1,
                                    2,
                                    3,
                                    64,
                                    (24u << 20) / kN + 1,
                                    15 * ((24u << 20) / kN + 1),
                                    100000,
                                    (1ULL << 31) + 1,
                                    (1ULL << 44) - 1,
                                    ~0ULL / kN};
    // From inside a block (the jump's own way) and from the two ends of
    // the index (the general way).
    const int indexes[] = {1, 153, kN, 0, kN + 1};
    ReferenceMt mid = Seeded12345();
    mid.Step(777);
    std::vector<CharKernelPath> paths = AvailableKernelPaths();
    for (const std::uint64_t n : blocks) {
        // Built on each path, and each built jump applied on each path: the
        // polynomial must be the same bits on all of them.
        std::vector<Mt64Jump> built;
        for (const CharKernelPath path : paths) {
            ASSERT_TRUE(ForceCharKernelPath(path));
            built.emplace_back(n);
        }
        for (const int index : indexes) {
            ReferenceMt start = mid;
            start.mti = index;
            ReferenceMt expected = start;
            ASSERT_TRUE(ForceCharKernelPath(CharKernelPath::Portable));
            if (n <= 64)
                expected.Step(n * kN);
            else
                ASSERT_TRUE(expected.Jump(n * kN));
            for (std::size_t b = 0; b < built.size(); ++b) {
                ASSERT_EQ(built[b].Draws(), n * kN);
                for (const CharKernelPath path : paths) {
                    ASSERT_TRUE(ForceCharKernelPath(path));
                    SCOPED_TRACE(testing::Message() << n << " blocks from index " << index
                                                    << ", built on " << CharKernelPathName(paths[b])
                                                    << ", applied on " << CharKernelPathName(path));
                    ReferenceMt jumped = start;
                    ASSERT_TRUE(built[b].Apply(jumped.mt.data(), jumped.mti));
                    ExpectSameGenerator(jumped, expected);
                }
            }
        }
    }
    ResetCharKernelPath();
}

TEST(Mt64CharPoly, TableEqualsBerlekampMasseyOnTheOutput) {
    const std::vector<std::uint64_t> computed = mt64charpoly::ComputeMt64CharPoly();
    ASSERT_EQ(computed.size(), std::size_t(kMt64StateWords));
    const std::uint64_t* table = Mt64CharacteristicPolynomial();
    for (int i = 0; i < kMt64StateWords; ++i)
        ASSERT_EQ(table[i], computed[i]) << "word " << i;
    // Degree 19937: the top coefficient is bit 33 of the last word.
    EXPECT_EQ(table[kMt64StateWords - 1] >> 33, 1u);
    // The constant term is 1, so x does not divide the polynomial.
    EXPECT_EQ(table[0] & 1, 1u);
}

} // namespace
