// The generator against the published reference outputs, the character
// rule against those outputs, the fills against character-by-character
// drawing, and the clock key the program seeds its generator with.
#include <gtest/gtest.h>

#include <array>
#include <concepts>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "engine/clock_key.h"
#include "engine/mt19937_64.h"
#include "engine_test_support.h"

using namespace enginetest;

namespace {

// Builds trust in steps, each resting on the one before. The 64-bit Mersenne Twister is first held
// against vector files and the standard library's engine; its outputs then judge Char, and Char
// called in a loop judges the three fills. A fill is compared through twin generators started from
// the same key and skip count, and one further draw from both shows whether they used up equally
// many outputs. The clock key test feeds BuildClockKey from a scripted clock, which shares two
// globals with the test, so both must be set before the key is built.
struct VectorCase {
    const char* file;
    std::array<std::uint64_t, 4> key;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// VectorCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const VectorCase& c, std::ostream* os) {
    *os << c.file;
}

class ReferenceVector : public testing::TestWithParam<VectorCase> {};

TEST_P(ReferenceVector, SeedingTwiceGivesTheReferenceOutputsBothTimes) {
    const std::vector<std::uint64_t> expected = ReadVector(GetParam().file);
    // A short vector would let the loops below pass with little or nothing compared.
    ASSERT_GE(expected.size(), 1000u);
    Mt19937_64 generator;
    for (int round = 0; round < 2; ++round) {
        // The second seeding meets a used generator: after 1,000 outputs it stands 64 words into
        // its fourth block (3 * 312 = 936). It must therefore reset the read position as well as
        // the state words.
        generator.seed(GetParam().key.data(), 4);
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(generator(), expected[i]) << "round " << round << ", output " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReferenceVector,
    testing::Values(VectorCase{"mt64_array_12345.txt", {0x12345, 0x23456, 0x34567, 0x45678}},
                    VectorCase{"mt64_clockkey_1700000000.txt",
                               {1700000000, 1700000000, 1700000000, 1700000000}},
                    VectorCase{"mt64_clockkey_step.txt",
                               {1700000000, 1700000000, 1700000001, 1700000001}},
                    VectorCase{"mt64_clockkey_minus1.txt",
                               {4294967295u, 4294967295u, 4294967295u, 4294967295u}}),
    // Name each case after its vector file ("mt64_array_12345").
    [](const testing::TestParamInfo<VectorCase>& info) {
        std::string name = info.param.file;
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so the dot
        // and what follows it have to go. Names must also differ from each other, which the file
        // names do.
        name = name.substr(0, name.find('.'));
        return name;
    });

// The concept asks for an unsigned result and constant min() and max(), which the standard
// distributions and std::shuffle rely on.
static_assert(std::uniform_random_bit_generator<Mt19937_64>);

TEST(Mt19937_64, NeverSeededDrawsAsSeededWithTheDefaultSeed) {
    const std::vector<std::uint64_t> expected = ReadVector("mt64_default_5489.txt");
    ASSERT_EQ(expected.size(), 2000u);
    Mt19937_64 unseeded;
    Mt19937_64 seeded(5489);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(unseeded(), expected[i]) << "output " << i;
        ASSERT_EQ(seeded(), expected[i]) << "output " << i;
    }
}

// The single-word seeding is the one the standard library's engine of the
// same name uses, which gives a second, independent reference.
TEST(Mt19937_64, SingleSeedEqualsTheStandardEngine) {
    for (const std::uint64_t seed : {0ull, 1ull, 1700000000ull, 0xFFFFFFFFFFFFFFFFull}) {
        Mt19937_64 ours(seed);
        std::mt19937_64 standard(seed);
        // 1,000 outputs run through three regenerations of the 312-word block, so a fault in the
        // regeneration shows as well as one in the seeding.
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(ours(), standard()) << "seed " << seed << ", output " << i;
    }
}

// Moving on without drawing takes one of two ways by distance (block
// regenerations, or the polynomial jump from 16 Mi draws on); either must
// leave the state that as many draws leave, from a fresh seeding, from
// inside a block and from a generator never seeded.
TEST(Mt19937_64, DiscardLeavesTheStateThatDrawingLeaves) {
    // 16,777,216 draws. The list below takes the distance on either side of this change of method,
    // and likewise 311, 312 and 313 around the length of one block.
    constexpr unsigned long long kJump = 16ULL << 20;
    for (const unsigned long long n :
         {0ULL, 1ULL, 311ULL, 312ULL, 313ULL, 5000ULL, 3000017ULL, kJump - 1, kJump, kJump + 777}) {
        // The starting points are a generator just seeded, one inside its first block, and one
        // that has used up exactly that block, so that the next draw must regenerate.
        for (const int drawnBefore : {0, 7, 312}) {
            Mt19937_64 ours(1700000000);
            std::mt19937_64 standard(1700000000);
            for (int i = 0; i < drawnBefore; ++i)
                ASSERT_EQ(ours(), standard());
            ours.discard(n);
            standard.discard(n);
            // 700 is more than two blocks (624), so every word of the state left by the discard
            // has its effect on the outputs compared.
            for (int i = 0; i < 700; ++i)
                ASSERT_EQ(ours(), standard())
                    << "discard " << n << " after " << drawnBefore << ", output " << i;
        }
    }
    // One distance for each of the two ways. On either of them an unseeded generator has to take
    // the default seed before it moves on.
    for (const unsigned long long n : {5ULL, kJump + 1}) {
        Mt19937_64 unseeded;
        std::mt19937_64 standard(Mt19937_64::default_seed);
        unseeded.discard(n);
        standard.discard(n);
        EXPECT_EQ(unseeded(), standard()) << "unseeded, discard " << n;
    }
}

// Equal exactly when the two draw the same outputs from here on; a
// generator never seeded draws those of the default seed.
TEST(Mt19937_64, EqualWhenBothDrawTheSameOutputs) {
    Mt19937_64 unseeded;
    const Mt19937_64 seeded(Mt19937_64::default_seed);
    EXPECT_TRUE(unseeded == Mt19937_64());
    EXPECT_TRUE(unseeded == seeded);
    EXPECT_TRUE(seeded == unseeded);
    EXPECT_FALSE(unseeded == Mt19937_64(1));
    EXPECT_FALSE(Mt19937_64(1) == unseeded);
    EXPECT_FALSE(Mt19937_64(1) == Mt19937_64(2));

    // One draw apart: the same words, another index.
    Mt19937_64 ahead = seeded, behind = seeded;
    ahead();
    EXPECT_FALSE(ahead == behind);
    behind();
    EXPECT_TRUE(ahead == behind);
    ahead();
    EXPECT_FALSE(ahead == behind);
    unseeded();
    unseeded();
    EXPECT_TRUE(unseeded == ahead);
}

// A moved copy lands where discard moves the generator, which stays as it
// was; from a fresh seeding, inside a block, at its end, and never seeded.
TEST(Mt19937_64, JumpedIsACopyMovedOnAsDiscardMovesIt) {
    for (const std::uint64_t n :
         {0ULL, 1ULL, 311ULL, 312ULL, 313ULL, 5000ULL, (16ULL << 20) + 777}) {
        for (const int drawnBefore : {0, 7, 312}) {
            Mt19937_64 generator(1700000000);
            for (int i = 0; i < drawnBefore; ++i)
                generator();
            const Mt19937_64 before = generator;
            const Mt19937_64 moved = generator.Jumped(n);
            EXPECT_TRUE(generator == before) << "moved itself by " << n;
            generator.discard(n);
            EXPECT_TRUE(moved == generator) << "jumped " << n << " after " << drawnBefore;
            EXPECT_EQ(moved == before, n == 0) << n;
        }
    }
    Mt19937_64 unseeded;
    const Mt19937_64 moved = unseeded.Jumped(5);
    unseeded.discard(5);
    EXPECT_TRUE(moved == unseeded);
}

// The clock key is read from four separate clock calls, each cut to 32 bits.
std::vector<std::int64_t> g_readings;
std::size_t g_nextReading = 0;
// Ignores its argument and hands out the script in order. There is no check for the end, so a case
// must supply a reading for every call the key makes.
std::int64_t ScriptedClock(std::int64_t*) {
    return g_readings[g_nextReading++];
}

TEST(ClockKey, FourReadingsCutToTheirLow32Bits) {
    struct Case {
        std::vector<std::int64_t> readings;
        std::array<std::uint64_t, 4> key;
        const char* vector;
    };
    // As an unsigned 64-bit word -1 is all ones, and its low 32 bits are 4294967295; sign
    // extension into the upper half would give a different key.
    const Case cases[] = {
        {{1700000000, 1700000000, 1700000001, 1700000001},
         {1700000000, 1700000000, 1700000001, 1700000001},
         "mt64_clockkey_step.txt"},
        {{-1, -1, -1, -1},
         {4294967295u, 4294967295u, 4294967295u, 4294967295u},
         "mt64_clockkey_minus1.txt"},
        // A reading past 32 bits keeps only its low word.
        {{0x1'0000'0005LL, 5, 5, 5}, {5, 5, 5, 5}, nullptr},
    };
    for (const Case& c : cases) {
        g_readings = c.readings;
        g_nextReading = 0;
        SetClockForTesting(ScriptedClock);
        std::uint64_t key[4];
        BuildClockKey(key);
        SetClockForTesting(nullptr);
        // The count proves four separate calls. Where all readings are equal, as in the case of
        // -1, a single reading copied four times would give the same key.
        EXPECT_EQ(g_nextReading, 4u);
        EXPECT_EQ(std::vector<std::uint64_t>(key, key + 4),
                  std::vector<std::uint64_t>(c.key.begin(), c.key.end()));
        if (c.vector) {
            Mt19937_64 generator;
            generator.seed(key, 4);
            const std::vector<std::uint64_t> expected = ReadVector(c.vector);
            for (std::size_t i = 0; i < 20; ++i)
                EXPECT_EQ(generator(), expected[i]);
        }
    }
}

// The character rule against the reference outputs themselves: r % 10 into
// the digits, r % 52 into the letters, alphanumeric by position parity.
TEST(RandomChar, MapsEachReferenceOutputToOneCharacter) {
    const std::vector<std::uint64_t> outputs = ReadVector("mt64_array_12345.txt");
    const std::uint64_t key[4] = {0x12345, 0x23456, 0x34567, 0x45678};
    Mt19937_64 generator;
    generator.seed(key, 4);
    for (std::size_t i = 0; i < 600; ++i) {
        // The output the generator is about to draw. Char must use exactly one per call, or all
        // later comparisons would be shifted.
        const std::uint64_t r = outputs[i];
        // Cycles through the mode values 1 to 3, while i / 3 below gives three draws in a row the
        // same position, from -50 up to 149.
        const CharMode mode = CharMode(1 + i % 3);
        const std::int64_t position = std::int64_t(i / 3) - 50; // negatives too
        // The bit test holds for negative positions too: -49 & 1 is 1, whereas -49 % 2 is -1 and
        // would fail a comparison with 1.
        const bool letter =
            mode == CharMode::Letters || (mode == CharMode::Alphanumeric && (position & 1) != 0);
        const char expected = letter ? kLetters[r % 52] : kDigits[r % 10];
        ASSERT_EQ(generator.Char(mode, position), expected) << "draw " << i;
    }
}

TEST(RandomChar, UnknownModeDrawsNothing) {
    Mt19937_64 generator(1);
    EXPECT_EQ(generator.Char(CharMode(0), 0), '\0');
    EXPECT_EQ(generator.Char(CharMode(4), 1), '\0');
    char out[8] = {};
    generator.FillChars(out, 8, CharMode(7), 1);
    generator.FillRecord(out, 8, CharMode(-1));
    generator.FillFields(out, 2, 4, CharMode(0), 1);
    EXPECT_EQ(std::string(out, 8), std::string(8, '\0'));
    EXPECT_TRUE(generator == Mt19937_64(1)) << "drew";
}

// A generator seeded with key that has drawn skip outputs.
Mt19937_64 Skipped(const std::uint64_t key[4], int skip) {
    // Returned by value, so two calls with the same arguments give independent twins.
    Mt19937_64 generator;
    generator.seed(key, 4);
    for (int i = 0; i < skip; ++i)
        generator();
    return generator;
}

// The fills must draw exactly as Char does, across the generator's
// 312-word regeneration and from any starting point within it.
TEST(RandomFill, EqualsCharacterByCharacterDrawing) {
    const std::uint64_t key[4] = {11, 22, 33, 44};
    struct Case {
        int skip; // draws taken before the fill
        std::int64_t count;
        CharMode mode;
        std::int64_t position; // -1: record fill (positions 0..count-1)
    };
    const Case cases[] = {
        {0, 1, CharMode::Alphanumeric, -1},    {0, 2, CharMode::Alphanumeric, -1},
        {1, 5, CharMode::Alphanumeric, -1},    {311, 2, CharMode::Alphanumeric, -1},
        {7, 1000, CharMode::Alphanumeric, -1}, {310, 625, CharMode::Alphanumeric, -1},
        {3, 999, CharMode::Digits, -1},        {5, 1001, CharMode::Letters, -1},
        {0, 0, CharMode::Alphanumeric, -1},    {100, 700, CharMode::Alphanumeric, 1},
        {100, 700, CharMode::Alphanumeric, 2}, {311, 255, CharMode::Digits, 9},
        {0, 255, CharMode::Letters, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skip " << c.skip << " count " << c.count << " mode "
                                        << int(c.mode) << " position " << c.position);
        std::string slow(std::size_t(c.count), '?');
        Mt19937_64 one = Skipped(key, c.skip);
        for (std::int64_t j = 0; j < c.count; ++j)
            slow[std::size_t(j)] = one.Char(c.mode, c.position < 0 ? j : c.position);

        std::string fast(std::size_t(c.count) + 1, '#');
        Mt19937_64 many = Skipped(key, c.skip);
        if (c.position < 0)
            many.FillRecord(fast.data(), c.count, c.mode);
        else
            many.FillChars(fast.data(), c.count, c.mode, c.position);
        EXPECT_EQ(fast.substr(0, std::size_t(c.count)), slow);
        EXPECT_EQ(fast.back(), '#') << "wrote past the end";
        EXPECT_TRUE(many == one) << "drew a different number of outputs";
    }
}

TEST(RandomFill, FieldsEqualOneFillPerField) {
    const std::uint64_t key[4] = {99, 98, 97, 96};
    struct Case {
        int skip;
        std::int64_t fields;
        std::int64_t length;
        CharMode mode;
        std::int64_t firstField;
    };
    const Case cases[] = {
        {0, 32, 8, CharMode::Alphanumeric, 1},  {300, 32, 8, CharMode::Alphanumeric, 2},
        {5, 3, 255, CharMode::Alphanumeric, 1}, {311, 1, 1, CharMode::Alphanumeric, 7},
        {1, 40, 17, CharMode::Digits, 1},       {2, 40, 17, CharMode::Letters, 4},
        {0, 5, 0, CharMode::Alphanumeric, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skip " << c.skip << ", " << c.fields << " x "
                                        << c.length << " mode " << int(c.mode));
        const std::size_t total = std::size_t(c.fields * c.length);
        std::string slow(total, '?');
        Mt19937_64 perField = Skipped(key, c.skip);
        for (std::int64_t f = 0; f < c.fields; ++f)
            perField.FillChars(slow.data() + f * c.length, c.length, c.mode, c.firstField + f);

        std::string fast(total + 1, '#');
        Mt19937_64 allFields = Skipped(key, c.skip);
        allFields.FillFields(fast.data(), c.fields, c.length, c.mode, c.firstField);
        EXPECT_EQ(fast.substr(0, total), slow);
        EXPECT_EQ(fast.back(), '#') << "wrote past the end";
        EXPECT_TRUE(allFields == perField) << "drew a different number of outputs";
    }
}

TEST(RandomFill, EveryCharacterOfEachTableOccurs) {
    // The fixed seed makes the outcome the same on every run, so the check for complete tables
    // cannot fail by chance.
    Mt19937_64 generator(5678);
    std::string digits(5000, '\0'), letters(5000, '\0'), mixed(5000, '\0');
    generator.FillRecord(digits.data(), 5000, CharMode::Digits);
    generator.FillRecord(letters.data(), 5000, CharMode::Letters);
    generator.FillRecord(mixed.data(), 5000, CharMode::Alphanumeric);
    EXPECT_EQ(std::set<char>(digits.begin(), digits.end()).size(), 10u);
    EXPECT_EQ(std::set<char>(letters.begin(), letters.end()).size(), 52u);
    EXPECT_TRUE(AllOf(digits, kDigits));
    EXPECT_TRUE(AllOf(letters, kLetters));
    std::string even, odd;
    // FillRecord counts positions from 0, so even offsets hold digits and odd ones letters, 2,500
    // of each.
    for (std::size_t j = 0; j < mixed.size(); ++j)
        (j % 2 ? odd : even) += mixed[j];
    EXPECT_EQ(std::set<char>(even.begin(), even.end()).size(), 10u);
    EXPECT_EQ(std::set<char>(odd.begin(), odd.end()).size(), 52u);
}

} // namespace
