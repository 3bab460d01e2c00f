// The AVX2 kernels: four words per vector, each in a 64-bit lane, since the
// tempering needs the whole word. Every lane carries the constants of its
// own table (char_kernels_impl.h), so the alternating and field patterns
// cost a choice of constants per vector rather than a second mapping.
//
// Eight vectors make 32 indexes, which are narrowed to bytes with two
// rounds of packing. Packing works within each 128-bit half, so the bytes
// come out in a fixed shuffled order that one cross-half permute and one
// byte shuffle undo; then all 32 become characters and are stored at once. The last words of a call
// go four at a time, and the final one to three through the portable code.
#include "engine/char_kernels_impl.h"
#include "engine/mt64_jump_impl.h"

#if MORVANE_X86_KERNELS

#include <cstring>
#include <immintrin.h>

#define MORVANE_AVX2 MORVANE_TARGET("avx2")

namespace char_kernels {
namespace {

// Which tables a kernel's lanes take: one of them throughout, or either,
// lane by lane.
enum class Kind { Digits, Letters, Mixed };

struct Lanes {
    __m256i shift;
    __m256i magic;
    __m256i modulus;
    __m256i lowMask;
    __m256i byteWeights;
    __m256i code;
};

MORVANE_AVX2 MORVANE_INLINE __m256i Splat(std::uint64_t value) {
    return _mm256_set1_epi64x(static_cast<long long>(value));
}

// Lane j takes table[j] for j = 0 .. 3.
MORVANE_AVX2 MORVANE_INLINE __m256i PerLane(const TableConstants* const table[4],
                                            std::uint64_t TableConstants::*field) {
    return _mm256_setr_epi64x(
        static_cast<long long>(table[0]->*field), static_cast<long long>(table[1]->*field),
        static_cast<long long>(table[2]->*field), static_cast<long long>(table[3]->*field));
}

MORVANE_AVX2 MORVANE_INLINE Lanes LanesOf(const TableConstants* const table[4]) {
    return Lanes{
        PerLane(table, &TableConstants::shift),       PerLane(table, &TableConstants::magic),
        PerLane(table, &TableConstants::modulus),     PerLane(table, &TableConstants::lowMask),
        PerLane(table, &TableConstants::byteWeights), PerLane(table, &TableConstants::code)};
}

MORVANE_AVX2 MORVANE_INLINE Lanes Uniform(const TableConstants& t) {
    const TableConstants* const table[4] = {&t, &t, &t, &t};
    return LanesOf(table);
}

MORVANE_AVX2 MORVANE_INLINE __m256i Temper(__m256i x) {
    x = _mm256_xor_si256(x, _mm256_and_si256(_mm256_srli_epi64(x, 29), Splat(kTemper1)));
    x = _mm256_xor_si256(x, _mm256_and_si256(_mm256_slli_epi64(x, 17), Splat(kTemper2)));
    x = _mm256_xor_si256(x, _mm256_and_si256(_mm256_slli_epi64(x, 37), Splat(kTemper3)));
    return _mm256_xor_si256(x, _mm256_srli_epi64(x, 43));
}

// The index (Digits, Letters) or code (Mixed) of each lane's word, exact in
// the low 32 bits of the lane; the high 32 bits may hold anything.
template <Kind K> MORVANE_AVX2 MORVANE_INLINE __m256i Map(__m256i words, const Lanes& t) {
    const __m256i r = Temper(words);
    __m256i h;
    __m256i s;
    if constexpr (K == Kind::Digits) {
        // 256 = 1 modulo 5: the plain byte sum.
        h = _mm256_srli_epi64(r, 1);
        s = _mm256_sad_epu8(h, _mm256_setzero_si256());
    } else {
        h = K == Kind::Letters ? _mm256_srli_epi64(r, 2) : _mm256_srlv_epi64(r, t.shift);
        const __m256i pairs = _mm256_maddubs_epi16(h, t.byteWeights);
        const __m256i halves = _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
        s = _mm256_add_epi64(halves, _mm256_srli_epi64(halves, 32));
    }
    const __m256i q = _mm256_srli_epi64(_mm256_mul_epu32(s, t.magic), 30);
    const __m256i remainder = _mm256_sub_epi64(s, _mm256_mul_epu32(q, t.modulus));
    if constexpr (K == Kind::Digits)
        return _mm256_add_epi64(_mm256_add_epi64(remainder, remainder),
                                _mm256_and_si256(r, t.lowMask));
    if constexpr (K == Kind::Letters)
        return _mm256_add_epi64(_mm256_slli_epi64(remainder, 2), _mm256_and_si256(r, t.lowMask));
    return _mm256_add_epi64(
        _mm256_add_epi64(_mm256_sllv_epi64(remainder, t.shift), _mm256_and_si256(r, t.lowMask)),
        t.code);
}

// Turns every byte of v, an index or code, into its character.
template <Kind K> MORVANE_AVX2 MORVANE_INLINE __m256i Chars(__m256i v) {
    if constexpr (K == Kind::Digits)
        return _mm256_add_epi8(v, _mm256_set1_epi8('0'));
    // Codes are below 64, so the signed byte comparisons are exact.
    __m256i c = _mm256_add_epi8(v, _mm256_set1_epi8('A'));
    c = _mm256_add_epi8(c, _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(kLastUpper)),
                                            _mm256_set1_epi8(kLowerStep)));
    if constexpr (K == Kind::Mixed)
        c = _mm256_add_epi8(c, _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(kLastLetter)),
                                                _mm256_set1_epi8(char(kDigitStep))));
    return c;
}

MORVANE_AVX2 MORVANE_INLINE __m256i Load(const std::uint64_t* words) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words));
}

// The low 32 bits of the lanes of low and of high, side by side, so that
// packing can halve the width without looking at the high halves.
MORVANE_AVX2 MORVANE_INLINE __m256i Pair(__m256i low, __m256i high) {
    return _mm256_blend_epi32(low, _mm256_slli_epi64(high, 32), 0xAA);
}

// Stores the characters of v[0..8), 32 words in order, as 32 bytes.
template <Kind K> MORVANE_AVX2 MORVANE_INLINE void Store32(char* out, const __m256i v[8]) {
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packus_epi32(Pair(v[0], v[1]), Pair(v[2], v[3])),
                            _mm256_packus_epi32(Pair(v[4], v[5]), Pair(v[6], v[7])));
    // Low half now holds words 0,4,1,5,8,12,9,13 | 16,20,17,21,24,28,25,29
    // and the high half the same plus 2: gather words 0..15 into the low
    // half, then put each half in order.
    const __m256i halves = _mm256_permute4x64_epi64(bytes, 0xD8);
    const __m256i order = _mm256_setr_epi8(0, 2, 8, 10, 1, 3, 9, 11, 4, 6, 12, 14, 5, 7, 13, 15, 0,
                                           2, 8, 10, 1, 3, 9, 11, 4, 6, 12, 14, 5, 7, 13, 15);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        Chars<K>(_mm256_shuffle_epi8(halves, order)));
}

// Stores the characters of the four lanes of v as 4 bytes.
template <Kind K> MORVANE_AVX2 MORVANE_INLINE void Store4(char* out, __m256i v) {
    const __m256i gather =
        _mm256_setr_epi8(0, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 8, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i g = _mm256_shuffle_epi8(Chars<K>(v), gather);
    const auto low = std::uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(g)));
    const auto high = std::uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(g, 1)));
    const std::uint32_t four = low | (high << 16);
    std::memcpy(out, &four, sizeof four);
}

// Lanes that do not change from vector to vector: one table, or the
// alternating pattern (a vector covers an even number of positions).
struct FixedLanes {
    Lanes lanes;
    MORVANE_AVX2 MORVANE_INLINE const Lanes& Next() { return lanes; }
};

// The field pattern: each lane keeps its position in the two-field cycle
// and takes the letter constants while that position is in the first field.
struct FieldLanes {
    Lanes digit;
    Lanes letter;
    __m256i position;
    __m256i fieldLength;
    __m256i cycle;
    __m256i step; // 4 positions, reduced modulo the cycle

    MORVANE_AVX2 MORVANE_INLINE Lanes Next() {
        const __m256i inLetters = _mm256_cmpgt_epi64(fieldLength, position);
        const Lanes lanes{_mm256_blendv_epi8(digit.shift, letter.shift, inLetters),
                          _mm256_blendv_epi8(digit.magic, letter.magic, inLetters),
                          _mm256_blendv_epi8(digit.modulus, letter.modulus, inLetters),
                          _mm256_blendv_epi8(digit.lowMask, letter.lowMask, inLetters),
                          _mm256_blendv_epi8(digit.byteWeights, letter.byteWeights, inLetters),
                          _mm256_blendv_epi8(digit.code, letter.code, inLetters)};
        position = _mm256_add_epi64(position, step);
        const __m256i inCycle = _mm256_cmpgt_epi64(cycle, position);
        position = _mm256_sub_epi64(position, _mm256_andnot_si256(inCycle, cycle));
        return lanes;
    }
};

// A pattern that repeats after eight vectors: its lanes for each of the
// eight, worked out once. Field patterns whose cycle divides 32 are like
// this (the default fields of 8 among them), and looking their lanes up
// costs less than choosing them afresh for every vector.
struct RepeatingLanes {
    Lanes slots[8];
    unsigned next = 0;

    MORVANE_AVX2 MORVANE_INLINE explicit RepeatingLanes(FieldLanes& pattern) {
        for (Lanes& slot : slots)
            slot = pattern.Next();
    }
    MORVANE_AVX2 MORVANE_INLINE const Lanes& Next() {
        const Lanes& lanes = slots[next];
        next = (next + 1) % 8;
        return lanes;
    }
};

// Maps the longest multiple of 4 words it can and returns how many it did.
template <Kind K, class Pattern>
MORVANE_AVX2 std::size_t Run(const std::uint64_t* words, std::size_t n, char* out,
                             Pattern& pattern) {
    std::size_t k = 0;
    for (; k + 32 <= n; k += 32) {
        __m256i v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = Map<K>(Load(words + k + 4 * i), pattern.Next());
        Store32<K>(out + k, v);
    }
    for (; k + 4 <= n; k += 4)
        Store4<K>(out + k, Map<K>(Load(words + k), pattern.Next()));
    return k;
}

MORVANE_AVX2 void Digits(const std::uint64_t* words, std::size_t n, char* out) {
    FixedLanes pattern{Uniform(kDigitTable)};
    const std::size_t k = Run<Kind::Digits>(words, n, out, pattern);
    PortableDigits(words + k, n - k, out + k);
}

MORVANE_AVX2 void Letters(const std::uint64_t* words, std::size_t n, char* out) {
    FixedLanes pattern{Uniform(kLetterTable)};
    const std::size_t k = Run<Kind::Letters>(words, n, out, pattern);
    PortableLetters(words + k, n - k, out + k);
}

MORVANE_AVX2 void Alternating(const std::uint64_t* words, std::size_t n, char* out,
                              unsigned firstOdd) {
    const TableConstants* even = (firstOdd & 1u) ? &kLetterTable : &kDigitTable;
    const TableConstants* odd = (firstOdd & 1u) ? &kDigitTable : &kLetterTable;
    const TableConstants* const table[4] = {even, odd, even, odd};
    FixedLanes pattern{LanesOf(table)};
    const std::size_t k = Run<Kind::Mixed>(words, n, out, pattern);
    // k is a multiple of 4, so the parity of the rest is unchanged.
    PortableAlternating(words + k, n - k, out + k, firstOdd);
}

MORVANE_AVX2 std::uint32_t Fields(const std::uint64_t* words, std::size_t n, char* out,
                                  std::uint32_t fieldLength, std::uint32_t phase) {
    const std::uint64_t cycle = 2 * std::uint64_t(fieldLength);
    const auto at = [&](std::uint64_t j) { return static_cast<long long>((phase + j) % cycle); };
    FieldLanes pattern{
        Uniform(kDigitTable), Uniform(kLetterTable), _mm256_setr_epi64x(at(0), at(1), at(2), at(3)),
        Splat(fieldLength),   Splat(cycle),          Splat(4 % cycle)};
    std::size_t k;
    if (32 % cycle == 0) {
        RepeatingLanes repeating(pattern);
        k = Run<Kind::Mixed>(words, n, out, repeating);
    } else {
        k = Run<Kind::Mixed>(words, n, out, pattern);
    }
    const auto rest = std::uint32_t((phase + k) % cycle);
    return PortableFields(words + k, n - k, out + k, fieldLength, rest);
}

MORVANE_AVX2 MORVANE_INLINE __m256i TwistLanes(__m256i upper, __m256i lower, __m256i far) {
    const __m256i x = _mm256_or_si256(_mm256_and_si256(upper, Splat(kUpperMask)),
                                      _mm256_andnot_si256(Splat(kUpperMask), lower));
    // All ones where the low bit is set: 0 - (x & 1).
    const __m256i odd = _mm256_sub_epi64(_mm256_setzero_si256(), _mm256_and_si256(x, Splat(1)));
    return _mm256_xor_si256(_mm256_xor_si256(far, _mm256_srli_epi64(x, 1)),
                            _mm256_and_si256(odd, Splat(kMatrixA)));
}

MORVANE_AVX2 MORVANE_INLINE __m256i LoadWords(const std::uint64_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Four words at a time; see the AVX-512 path for why the lanes are
// independent.
MORVANE_AVX2 void Regenerate(std::uint64_t* state) {
    constexpr int kFirstEnd = kStateWords - kMiddle;
    int i = 0;
    for (; i + 4 <= kFirstEnd; i += 4)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(state + i),
                            TwistLanes(LoadWords(state + i), LoadWords(state + i + 1),
                                       LoadWords(state + i + kMiddle)));
    RegenerateRange(state, i, kFirstEnd);
    for (i = kFirstEnd; i + 4 <= kStateWords - 1; i += 4)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(state + i),
                            TwistLanes(LoadWords(state + i), LoadWords(state + i + 1),
                                       LoadWords(state + i - kFirstEnd)));
    RegenerateRange(state, i, kStateWords);
}

} // namespace

// Four fields a vector gain little over the plain loop's two stores a
// field, so AVX2 builds take that loop.
const KernelSet kAvx2Kernels{Digits,
                             Letters,
                             Alternating,
                             Fields,
                             Regenerate,
                             PortableSeparateEights,
                             mt64jump::Avx2PowerOfX,
                             mt64jump::Avx2ApplyPolynomial};

} // namespace char_kernels

#endif
