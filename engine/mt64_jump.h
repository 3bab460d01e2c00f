// Jump-ahead for the MT19937-64 generator: moves a generator state forward
// by any number of draws without making them, so that a job can start
// anywhere in its sequence (one part of a split job, or a check of a file
// from the middle).
#pragma once

#include <cstdint>

inline constexpr int kMt64StateWords = 312;
inline constexpr int kMt64Degree = 19937;

// Moves an MT19937-64 state forward by draws outputs, 0 <= draws < 2^64.
//
// The state is the reference generator's: state holds the 312 words, index
// the position of the next word to deliver (its mti). index 0..311 delivers
// state[index] next; 312 means the next draw regenerates the block first;
// 313 means never seeded, and the first draw seeds with 5489 first, as the
// reference does.
//
// Afterwards state and index are exactly what draws calls of the reference
// genrand64_int64 would leave: the same 312 words and the same index, so
// every later output is the same. A jump of 0 changes nothing; any other
// jump leaves index in 1..312, as any draw does.
//
// Returns false, changing nothing, when index is outside 0..313. Otherwise
// it cannot fail: it allocates nothing (about 100 KB of stack) and takes
// time that grows with the logarithm of draws, some milliseconds at most.
// The first jump also builds a constant 670 KB table in static storage,
// once (about 23 KB of stack for that call); jumps on different states may
// run on several threads at once.
[[nodiscard]] bool JumpAhead(std::uint64_t state[kMt64StateWords], int& index, std::uint64_t draws);

// One jump distance taken many times (a making thread moving on past the
// stretches the other threads make): the polynomial x^J mod p is computed
// once, when the jump is built, so that each jump costs only the pass that
// applies it to a state (well under a millisecond, against up to ten
// for JumpAhead, whose squarings then are most of its time). The
// distance is a whole number of 312-word blocks, so that a jump leaves the
// index where it was.
class Mt64Jump {
public:
    // No jump yet: Apply changes nothing until Set.
    Mt64Jump() = default;
    // A jump of 312 * blocks draws; blocks >= 1.
    explicit Mt64Jump(std::uint64_t blocks) { Set(blocks); }
    void Set(std::uint64_t blocks);

    // Moves state forward by the jump's draws, as JumpAhead would; false,
    // changing nothing, when index is outside 0..313.
    [[nodiscard]] bool Apply(std::uint64_t state[kMt64StateWords], int& index) const;

    std::uint64_t Draws() const { return m_blocks * kMt64StateWords; }

private:
    static constexpr int kResidueBytes = (kMt64Degree + 31) / 8;
    alignas(64) std::uint8_t m_residue[kResidueBytes]; // x^(312 * (blocks - 1)) mod p, times x^31
    std::uint64_t m_blocks = 0;
};

// The characteristic polynomial of the MT19937-64 recurrence, degree 19937,
// as 312 words: the coefficient of x^k is bit k % 64 of word k / 64.
const std::uint64_t* Mt64CharacteristicPolynomial();
