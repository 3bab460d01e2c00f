// The word recurrence of MT19937-64, shared by the generator and its
// jump-ahead: both must step the state exactly as the published generator
// does, so the constants and the step are written once, here.
#pragma once

#include <cstdint>

namespace mt64 {

inline constexpr int kWords = 312;
inline constexpr int kMiddle = 156;
inline constexpr std::uint64_t kMatrixA = 0xB5026F5AA96619E9ULL;
inline constexpr std::uint64_t kUpperMask = 0xFFFFFFFF80000000ULL;
inline constexpr std::uint64_t kLowerMask = 0x7FFFFFFFULL;
// The seed the reference takes when it is drawn from before seeding.
inline constexpr std::uint64_t kDefaultSeed = 5489u;

// One new word from the upper bit of one word, the lower bits of the next
// and the word kMiddle places on.
inline std::uint64_t Twist(std::uint64_t upper, std::uint64_t lower, std::uint64_t far) {
    const std::uint64_t x = (upper & kUpperMask) | (lower & kLowerMask);
    return far ^ (x >> 1) ^ ((std::uint64_t(0) - (x & 1)) & kMatrixA);
}

// The reference single-word seeding (init_genrand64) of state[0..kWords).
inline void SeedState(std::uint64_t* state, std::uint64_t seed) {
    state[0] = seed;
    for (int i = 1; i < kWords; ++i) {
        const std::uint64_t prev = state[i - 1];
        state[i] = 6364136223846793005ULL * (prev ^ (prev >> 62)) + std::uint64_t(i);
    }
}

// Replaces all kWords words by the next kWords of the sequence, in place.
inline void Regenerate(std::uint64_t* state) {
    int i = 0;
    for (; i < kWords - kMiddle; ++i)
        state[i] = Twist(state[i], state[i + 1], state[i + kMiddle]);
    for (; i < kWords - 1; ++i)
        state[i] = Twist(state[i], state[i + 1], state[i + kMiddle - kWords]);
    state[kWords - 1] = Twist(state[kWords - 1], state[0], state[kMiddle - 1]);
}

} // namespace mt64
