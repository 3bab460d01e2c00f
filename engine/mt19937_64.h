// The published 64-bit Mersenne Twister, MT19937-64, as a random engine of
// the standard shape, with the character fills that the runs draw from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/char_mode.h"
#include "engine/mt64_jump.h"
#include "engine/mt64_recurrence.h"

class Mt19937_64 {
public:
    using result_type = std::uint64_t;
    static constexpr int kStateWords = mt64::kWords;
    // The seed the reference takes when it is drawn from before seeding.
    static constexpr result_type default_seed = mt64::kDefaultSeed;

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }

    // Never seeded: the first draw seeds with default_seed, as the
    // reference does.
    Mt19937_64() = default;
    explicit Mt19937_64(result_type value) { seed(value); }

    // The reference single-word seeding (init_genrand64).
    void seed(result_type value);
    // The reference seeding by a key of words (init_by_array64); length
    // is at least 1. Output then equals the reference's for the same key.
    void seed(const std::uint64_t* key, std::size_t length);

    // The next output (genrand64_int64); regenerates all 312 words in one
    // pass every 312 draws.
    result_type operator()();

    // Moves on by count outputs without tempering or mapping them: the
    // state afterwards is the one count calls of operator() leave.
    void discard(unsigned long long count);

    // Moves on by jump.Draws() outputs, as discard would, by a jump whose
    // polynomial was computed beforehand. (The jumps fail only on an index
    // outside 0..313, which this class never holds.)
    void Jump(const Mt64Jump& jump) { (void)jump.Apply(m_state, m_index); }
    // Moves on by draws outputs by a jump whatever the distance (some
    // milliseconds), as discard would.
    void Jump(std::uint64_t draws) { (void)JumpAhead(m_state, m_index, draws); }
    // A copy moved on by draws outputs, as Jump(draws) moves this one,
    // which stays where it is.
    [[nodiscard]] Mt19937_64 Jumped(std::uint64_t draws) const {
        Mt19937_64 moved = *this;
        moved.Jump(draws);
        return moved;
    }

    // Equal when both draw the same outputs from here on: the same words
    // and the same index, a generator never seeded counting as one seeded
    // with default_seed, as its first draw makes it.
    bool operator==(const Mt19937_64& other) const;

    // Draws exactly one output r: "0123456789"[r % 10] for Digits,
    // "A..Za..z"[r % 52] for Letters, and for Alphanumeric a letter at an
    // odd position and a digit at an even one. Any other mode draws
    // nothing and gives '\0'.
    char Char(CharMode mode, std::int64_t position);

    // The fills below take the same outputs and give the same characters
    // as calling Char once per character, in order; an unknown mode or a
    // count of 0 or less draws nothing and writes nothing.
    //
    // out[0..count) with Char(mode, position), one position for all (a
    // CSV field).
    void FillChars(char* out, std::int64_t count, CharMode mode, std::int64_t position);
    // out[0..count) with Char(mode, j) for j = 0 .. count - 1 (a TEXT
    // record).
    void FillRecord(char* out, std::int64_t count, CharMode mode);
    // fieldCount fields of fieldLength characters back to back: field f
    // takes Char(mode, firstField + f) for each of its characters (a CSV
    // record's fields, without their separators).
    void FillFields(char* out, std::int64_t fieldCount, std::int64_t fieldLength, CharMode mode,
                    std::int64_t firstField);

private:
    enum class Pattern { Digits, Letters, Alternating };
    // Makes at least one word ready and returns how many are.
    int ReadyWords();
    void Fill(char* out, std::int64_t count, Pattern pattern);

    alignas(64) std::uint64_t m_state[kStateWords] = {};
    // Index of the next word to deliver; kStateWords + 1 marks "never
    // seeded", kStateWords "regenerate before the next draw".
    int m_index = kStateWords + 1;
};
