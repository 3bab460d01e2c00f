// A generator that was never seeded behaves as the reference seeded with
// 5489. Alone in its process, since any other test seeds the generator.
#include <gtest/gtest.h>

#include "engine/random_chars.h"
#include "engine_test_support.h"

TEST(UnseededRandom, FirstDrawsEqualTheDefaultSeedVector) {
    const std::vector<std::uint64_t> expected = enginetest::ReadVector("mt64_default_5489.txt");
    ASSERT_EQ(expected.size(), 2000u);
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(NextRandom64(), expected[i]) << "output " << i;
}
