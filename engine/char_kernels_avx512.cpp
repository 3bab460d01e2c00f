// The AVX-512 kernels (F and BW): eight words per vector in 64-bit lanes,
// the same per-lane table constants as the AVX2 path, with mask registers
// for the choices. Eight vectors make 64 indexes, narrowed by two rounds
// of packing and put back in order by one dword permute and one byte
// shuffle; only then are they turned into characters, 64 at a time. The
// last words of a call, fewer than 64, are one more such group with masked
// loads and one masked store, so no word is ever read or written past the
// end and no scalar tail is needed. (Calls are at most one state block of
// 312 words, so a tail done vector by vector would cost a fifth of them.)
#include "engine/char_kernels_impl.h"
#include "engine/mt64_jump_impl.h"

#include <algorithm>
#include <cstring>

#if MORVANE_X86_KERNELS

#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start from a deliberately undefined register
// (_mm512_undefined_*), which its own analysis then reports as "may be used
// uninitialized" wherever they are inlined. The value is never read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#define MORVANE_AVX512 MORVANE_TARGET("avx512f,avx512bw")

namespace char_kernels {
namespace {

// Which tables a kernel's lanes take: one of them throughout, or either,
// lane by lane.
enum class Kind { Digits, Letters, Mixed };

struct Lanes {
    __m512i shift;
    __m512i magic;
    __m512i modulus;
    __m512i lowMask;
    __m512i byteWeights;
    __m512i code;
};

MORVANE_AVX512 MORVANE_INLINE __m512i Splat(std::uint64_t value) {
    return _mm512_set1_epi64(static_cast<long long>(value));
}

MORVANE_AVX512 MORVANE_INLINE Lanes Uniform(const TableConstants& t) {
    return Lanes{Splat(t.shift),   Splat(t.magic),       Splat(t.modulus),
                 Splat(t.lowMask), Splat(t.byteWeights), Splat(t.code)};
}

// Lanes whose bit is set in letters take the letter table, the others the
// digit table.
MORVANE_AVX512 MORVANE_INLINE Lanes Choose(const Lanes& digit, const Lanes& letter,
                                           __mmask8 letters) {
    return Lanes{_mm512_mask_blend_epi64(letters, digit.shift, letter.shift),
                 _mm512_mask_blend_epi64(letters, digit.magic, letter.magic),
                 _mm512_mask_blend_epi64(letters, digit.modulus, letter.modulus),
                 _mm512_mask_blend_epi64(letters, digit.lowMask, letter.lowMask),
                 _mm512_mask_blend_epi64(letters, digit.byteWeights, letter.byteWeights),
                 _mm512_mask_blend_epi64(letters, digit.code, letter.code)};
}

// x ^ (y & c) in one instruction.
MORVANE_AVX512 MORVANE_INLINE __m512i XorAnd(__m512i x, __m512i y, __m512i c) {
    return _mm512_ternarylogic_epi64(x, y, c, 0x78);
}

// x | (y & c) in one instruction.
MORVANE_AVX512 MORVANE_INLINE __m512i OrAnd(__m512i x, __m512i y, __m512i c) {
    return _mm512_ternarylogic_epi64(x, y, c, 0xF8);
}

MORVANE_AVX512 MORVANE_INLINE __m512i Temper(__m512i x) {
    x = XorAnd(x, _mm512_srli_epi64(x, 29), Splat(kTemper1));
    x = XorAnd(x, _mm512_slli_epi64(x, 17), Splat(kTemper2));
    x = XorAnd(x, _mm512_slli_epi64(x, 37), Splat(kTemper3));
    return _mm512_xor_si512(x, _mm512_srli_epi64(x, 43));
}

// The index (Digits, Letters) or code (Mixed) of each lane's word, exact in
// the low 32 bits of the lane; the high 32 bits may hold anything.
template <Kind K> MORVANE_AVX512 MORVANE_INLINE __m512i Map(__m512i words, const Lanes& t) {
    const __m512i r = Temper(words);
    __m512i h;
    __m512i s;
    if constexpr (K == Kind::Digits) {
        // 256 = 1 modulo 5: the plain byte sum.
        h = _mm512_srli_epi64(r, 1);
        s = _mm512_sad_epu8(h, _mm512_setzero_si512());
    } else {
        h = K == Kind::Letters ? _mm512_srli_epi64(r, 2) : _mm512_srlv_epi64(r, t.shift);
        const __m512i pairs = _mm512_maddubs_epi16(h, t.byteWeights);
        const __m512i halves = _mm512_madd_epi16(pairs, _mm512_set1_epi16(1));
        s = _mm512_add_epi64(halves, _mm512_srli_epi64(halves, 32));
    }
    const __m512i q = _mm512_srli_epi64(_mm512_mul_epu32(s, t.magic), 30);
    const __m512i remainder = _mm512_sub_epi64(s, _mm512_mul_epu32(q, t.modulus));
    // The remainder's low bits are zero, so "|" puts r's low bits beside it.
    if constexpr (K == Kind::Digits)
        return OrAnd(_mm512_add_epi64(remainder, remainder), r, t.lowMask);
    if constexpr (K == Kind::Letters)
        return OrAnd(_mm512_slli_epi64(remainder, 2), r, t.lowMask);
    return _mm512_add_epi64(OrAnd(_mm512_sllv_epi64(remainder, t.shift), r, t.lowMask), t.code);
}

// Turns every byte of v, an index or code, into its character.
template <Kind K> MORVANE_AVX512 MORVANE_INLINE __m512i Chars(__m512i v) {
    if constexpr (K == Kind::Digits)
        return _mm512_add_epi8(v, _mm512_set1_epi8('0'));
    __m512i c = _mm512_add_epi8(v, _mm512_set1_epi8('A'));
    c = _mm512_mask_add_epi8(c, _mm512_cmpgt_epu8_mask(v, _mm512_set1_epi8(kLastUpper)), c,
                             _mm512_set1_epi8(kLowerStep));
    if constexpr (K == Kind::Mixed)
        c = _mm512_mask_add_epi8(c, _mm512_cmpgt_epu8_mask(v, _mm512_set1_epi8(kLastLetter)), c,
                                 _mm512_set1_epi8(char(kDigitStep)));
    return c;
}

// The low 32 bits of the lanes of low and of high, side by side, so that
// packing can halve the width without looking at the high halves.
MORVANE_AVX512 MORVANE_INLINE __m512i Pair(__m512i low, __m512i high) {
    return _mm512_mask_blend_epi32(0xAAAA, low, _mm512_slli_epi64(high, 32));
}

// The characters of v[0..8), 64 words in order, as 64 bytes.
template <Kind K> MORVANE_AVX512 MORVANE_INLINE __m512i Chars64(const __m512i v[8]) {
    // The low 32 bits of two lanes side by side, so each pack halves the
    // width and the high halves are never looked at.
    const __m512i bytes =
        _mm512_packus_epi16(_mm512_packus_epi32(Pair(v[0], v[1]), Pair(v[2], v[3])),
                            _mm512_packus_epi32(Pair(v[4], v[5]), Pair(v[6], v[7])));
    // Dword j of 128-bit lane L now holds four of the words 16 j .. 16 j + 15:
    // bring those four dwords together in lane j, then order the bytes.
    const __m512i gather = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m512i order = _mm512_set_epi64(
        0x0F0D0B0907050301LL, 0x0E0C0A0806040200LL, 0x0F0D0B0907050301LL, 0x0E0C0A0806040200LL,
        0x0F0D0B0907050301LL, 0x0E0C0A0806040200LL, 0x0F0D0B0907050301LL, 0x0E0C0A0806040200LL);
    const __m512i ordered = _mm512_shuffle_epi8(_mm512_permutexvar_epi32(gather, bytes), order);
    return Chars<K>(ordered);
}

// The first n (below 64) words of a call's last stretch: loaded with masks,
// only the vectors that hold any of them mapped, and the group packed and
// stored with one masked store, so nothing past the end is read or written.
template <class MapOne>
MORVANE_AVX512 MORVANE_INLINE void MapLast(const std::uint64_t* words, std::size_t n, __m512i v[8],
                                           MapOne map) {
    MORVANE_UNROLL8
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t first = 8 * i;
        if (first >= n) {
            v[i] = _mm512_setzero_si512();
            continue;
        }
        const std::size_t live = std::min<std::size_t>(n - first, 8);
        v[i] = map(_mm512_maskz_loadu_epi64(__mmask8((1u << live) - 1), words + first), i);
    }
}

MORVANE_AVX512 MORVANE_INLINE void StoreFirst(char* out, std::size_t n, __m512i chars) {
    _mm512_mask_storeu_epi8(out, (__mmask64(1) << n) - 1, chars);
}

struct FixedLanes {
    Lanes lanes;
    MORVANE_AVX512 MORVANE_INLINE const Lanes& Next() { return lanes; }
};

// See the AVX2 kernels: each lane keeps its position in the two-field cycle.
struct FieldLanes {
    Lanes digit;
    Lanes letter;
    __m512i position;
    __m512i fieldLength;
    __m512i cycle;
    __m512i step; // 8 positions, reduced modulo the cycle

    MORVANE_AVX512 MORVANE_INLINE Lanes Next() {
        const Lanes lanes = Choose(digit, letter, _mm512_cmplt_epu64_mask(position, fieldLength));
        position = _mm512_add_epi64(position, step);
        position = _mm512_mask_sub_epi64(position, _mm512_cmpge_epu64_mask(position, cycle),
                                         position, cycle);
        return lanes;
    }
};

// A pattern that repeats after eight vectors: its lanes for each of the
// eight, worked out once. Field patterns whose cycle divides 64 are like
// this (fields of 1, 2, 4, 8, 16 and 32 where the whole-vector kernels
// below do not take them), and looking their lanes up costs less than
// choosing them afresh for every vector.
struct RepeatingLanes {
    Lanes slots[8];
    unsigned next = 0;

    MORVANE_AVX512 MORVANE_INLINE explicit RepeatingLanes(FieldLanes& pattern) {
        for (Lanes& slot : slots)
            slot = pattern.Next();
    }
    MORVANE_AVX512 MORVANE_INLINE const Lanes& Next() {
        const Lanes& lanes = slots[next];
        next = (next + 1) % 8;
        return lanes;
    }
};

// Maps words[0..n) a group of 64 at a time, vector i of a group through
// map(words, i), and stores their characters.
template <Kind K, class MapOne>
MORVANE_AVX512 MORVANE_INLINE void Groups(const std::uint64_t* words, std::size_t n, char* out,
                                          MapOne map) {
    std::size_t k = 0;
    __m512i v[8];
    for (; k + 64 <= n; k += 64) {
        MORVANE_UNROLL8
        for (std::size_t i = 0; i < 8; ++i)
            v[i] = map(_mm512_loadu_si512(words + k + 8 * i), i);
        _mm512_storeu_si512(out + k, Chars64<K>(v));
    }
    if (k < n) {
        MapLast(words + k, n - k, v, map);
        StoreFirst(out + k, n - k, Chars64<K>(v));
    }
}

template <Kind K, class Pattern>
MORVANE_AVX512 void Run(const std::uint64_t* words, std::size_t n, char* out, Pattern& pattern) {
    Groups<K>(words, n, out,
              [&](__m512i w, std::size_t) MORVANE_AVX512 { return Map<K>(w, pattern.Next()); });
}

MORVANE_AVX512 void Digits(const std::uint64_t* words, std::size_t n, char* out) {
    FixedLanes pattern{Uniform(kDigitTable)};
    Run<Kind::Digits>(words, n, out, pattern);
}

MORVANE_AVX512 void Letters(const std::uint64_t* words, std::size_t n, char* out) {
    FixedLanes pattern{Uniform(kLetterTable)};
    Run<Kind::Letters>(words, n, out, pattern);
}

MORVANE_AVX512 void Alternating(const std::uint64_t* words, std::size_t n, char* out,
                                unsigned firstOdd) {
    // A vector covers eight positions, so every vector has the same pattern.
    const __mmask8 letters = (firstOdd & 1u) ? __mmask8(0x55) : __mmask8(0xAA);
    FixedLanes pattern{Choose(Uniform(kDigitTable), Uniform(kLetterTable), letters)};
    Run<Kind::Mixed>(words, n, out, pattern);
}

// The two tables of field vectors, a vector at a time: letters' indexes
// are their codes, digits' take the digit code on top.
struct FieldTables {
    Lanes digit;
    Lanes letter;
    __m512i digitCode;

    MORVANE_AVX512 MORVANE_INLINE FieldTables()
        : digit(Uniform(kDigitTable)), letter(Uniform(kLetterTable)),
          digitCode(Splat(kDigitTable.code)) {}

    MORVANE_AVX512 MORVANE_INLINE __m512i Code(__m512i w, bool letters) const {
        return letters ? Map<Kind::Letters>(w, letter)
                       : _mm512_add_epi64(Map<Kind::Digits>(w, digit), digitCode);
    }
};

// Fields of 8 from a field boundary: the eight vectors of every group of 64
// words take the tables that the bits of LetterVectors name (bit i set:
// vector i takes letters). Known when compiled, the choice costs nothing
// and the eight vectors stay in registers, which makes this the cheapest
// of the field kernels; it is the default CSV field. Returns the phase of
// the word after the last.
template <unsigned LetterVectors>
MORVANE_AVX512 std::uint32_t FieldsOfEight(const std::uint64_t* words, std::size_t n, char* out) {
    const FieldTables tables;
    Groups<Kind::Mixed>(words, n, out, [&](__m512i w, std::size_t i) MORVANE_AVX512 {
        return tables.Code(w, (LetterVectors >> i) & 1u);
    });
    return std::uint32_t(((LetterVectors & 1u ? 0 : 8) + n) % 16);
}

// Fields whose length is a multiple of eight, from a field boundary or
// eight words past one: every vector then lies within one field, so it
// takes one table whole, and the single-table mapping costs about half the
// lane-by-lane choice. Returns the phase of the word after the last.
MORVANE_AVX512 std::uint32_t WholeVectorFields(const std::uint64_t* words, std::size_t n, char* out,
                                               std::uint32_t fieldLength, std::uint32_t phase) {
    if (fieldLength == 8)
        return phase == 0 ? FieldsOfEight<0x55>(words, n, out) : FieldsOfEight<0xAA>(words, n, out);
    const FieldTables tables;
    const std::uint32_t cycle = 2 * fieldLength;
    const std::uint32_t end = std::uint32_t((phase + n) % cycle);
    Groups<Kind::Mixed>(words, n, out, [&](__m512i w, std::size_t) MORVANE_AVX512 {
        const __m512i code = tables.Code(w, phase < fieldLength);
        phase += 8;
        if (phase == cycle)
            phase = 0;
        return code;
    });
    return end;
}

MORVANE_AVX512 std::uint32_t Fields(const std::uint64_t* words, std::size_t n, char* out,
                                    std::uint32_t fieldLength, std::uint32_t phase) {
    if (fieldLength % 8 == 0 && phase % 8 == 0)
        return WholeVectorFields(words, n, out, fieldLength, phase);
    const std::uint64_t cycle = 2 * std::uint64_t(fieldLength);
    const auto at = [&](std::uint64_t j) { return static_cast<long long>((phase + j) % cycle); };
    const __m512i position =
        _mm512_setr_epi64(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
    const __m512i cycles = Splat(cycle);
    FieldLanes pattern{
        Uniform(kDigitTable), Uniform(kLetterTable), position, Splat(fieldLength), cycles,
        Splat(8 % cycle)};
    if (64 % cycle == 0) {
        RepeatingLanes repeating(pattern);
        Run<Kind::Mixed>(words, n, out, repeating);
    } else {
        Run<Kind::Mixed>(words, n, out, pattern);
    }
    return std::uint32_t((phase + n) % cycle);
}

MORVANE_AVX512 MORVANE_INLINE __m512i TwistLanes(__m512i upper, __m512i lower, __m512i far) {
    // (upper & kUpperMask) | (lower & ~kUpperMask), then the shift and the
    // matrix where the low bit is set.
    const __m512i x = _mm512_ternarylogic_epi64(Splat(kUpperMask), upper, lower, 0xCA);
    const __m512i shifted = _mm512_xor_si512(far, _mm512_srli_epi64(x, 1));
    return _mm512_mask_xor_epi64(shifted, _mm512_test_epi64_mask(x, Splat(1)), shifted,
                                 Splat(kMatrixA));
}

// Eight words at a time, in two passes as the reference has them: the
// first 156 words take their far word from the old second half, the next
// 156 from the new first half, more than a vector behind, so the lanes of
// a vector never depend on one another. Each pass ends with a vector of
// four live lanes, the last word's lower neighbour being the new word 0;
// masked loads and stores keep those from touching words past the end, and
// keep the whole pass in vectors (words done one at a time here would cost
// more than the vectors, by stalling on the vector stores they read).
//
// The neighbours one and four words over are put together from whole
// vectors already loaded (valignq) rather than loaded again: with the state
// on a 64-byte line, as the generator keeps it, such loads would each span
// two lines, and those split loads were what the loop waited for. Every
// vector loaded is still the old value of the words it needs: what a pass
// overwrites is never read again in that pass except through the far words
// of the second, which are meant to be new.
MORVANE_AVX512 void Regenerate(std::uint64_t* state) {
    constexpr int kFirstEnd = kStateWords - kMiddle; // 156 = 19 * 8 + 4
    constexpr __mmask8 kFour = 0x0F;
    // First pass, words 0 .. 151: far words i + 156 = (i + 152) + 4.
    __m512i here = _mm512_loadu_si512(state);
    __m512i farLow = _mm512_loadu_si512(state + kMiddle - 4);
    int i = 0;
    for (; i + 8 <= kFirstEnd; i += 8) {
        const __m512i next = _mm512_loadu_si512(state + i + 8);
        const __m512i farHigh = _mm512_loadu_si512(state + i + kMiddle + 4);
        _mm512_storeu_si512(state + i, TwistLanes(here, _mm512_alignr_epi64(next, here, 1),
                                                  _mm512_alignr_epi64(farHigh, farLow, 4)));
        here = next;
        farLow = farHigh;
    }
    // Words 152 .. 155.
    _mm512_mask_storeu_epi64(state + i, kFour,
                             TwistLanes(_mm512_maskz_loadu_epi64(kFour, state + i),
                                        _mm512_maskz_loadu_epi64(kFour, state + i + 1),
                                        _mm512_maskz_loadu_epi64(kFour, state + i + kMiddle)));
    // Second pass, words 156 .. 307, from vectors that start four words
    // before them (words 160 on; their low half may already be new, and
    // only the high half is used). Far words i - 156 start on a vector.
    __m512i low = _mm512_maskz_loadu_epi64(0xF0, state + kFirstEnd - 4);
    for (i = kFirstEnd; i + 8 <= kStateWords - 4; i += 8) {
        const __m512i high = _mm512_loadu_si512(state + i + 4);
        _mm512_storeu_si512(state + i, TwistLanes(_mm512_alignr_epi64(high, low, 4),
                                                  _mm512_alignr_epi64(high, low, 5),
                                                  _mm512_loadu_si512(state + i - kFirstEnd)));
        low = high;
    }
    // Words 308 .. 311; word 311's lower neighbour is word 0.
    const __m512i lower = _mm512_mask_set1_epi64(_mm512_maskz_loadu_epi64(0x07, state + i + 1),
                                                 0x08, static_cast<long long>(state[0]));
    _mm512_mask_storeu_epi64(state + i, kFour,
                             TwistLanes(_mm512_maskz_loadu_epi64(kFour, state + i), lower,
                                        _mm512_maskz_loadu_epi64(kFour, state + i - kFirstEnd)));
}

// Eight fields of 8 make 72 bytes: nine words. Output word j (j = 1 .. 7)
// holds the last j - 1 bytes of field j - 1, the separator, and the first
// 8 - j bytes of field j, so it is made from two neighbouring input words
// by shifts (a shift by 64 or more gives 0, which takes care of words 0 and
// 1) and the separator in its place; word 8 is field 7's last seven bytes
// and the separator. Little-endian, as every x86 is.
MORVANE_AVX512 MORVANE_INLINE __m512i SeparatedWords(__m512i fields, __m512i separators) {
    const __m512i left = _mm512_setr_epi64(0, 8, 16, 24, 32, 40, 48, 56);
    const __m512i right = _mm512_setr_epi64(64, 64, 56, 48, 40, 32, 24, 16);
    const __m512i previous = _mm512_alignr_epi64(fields, _mm512_setzero_si512(), 7);
    return _mm512_ternarylogic_epi64(_mm512_sllv_epi64(fields, left),
                                     _mm512_srlv_epi64(previous, right), separators, 0xFE);
}

MORVANE_AVX512 void SeparateEights(const char* from, std::size_t fields, char* out,
                                   char separator) {
    const auto sep = std::uint64_t(std::uint8_t(separator));
    const __m512i separators =
        _mm512_sllv_epi64(_mm512_maskz_set1_epi64(0xFE, static_cast<long long>(sep)),
                          _mm512_setr_epi64(0, 0, 8, 16, 24, 32, 40, 48));
    std::size_t f = 0;
    for (; f + 8 <= fields; f += 8, from += 64, out += 72) {
        _mm512_storeu_si512(out, SeparatedWords(_mm512_loadu_si512(from), separators));
        std::uint64_t last;
        std::memcpy(&last, from + 56, 8);
        last = (last >> 8) | (sep << 56);
        std::memcpy(out + 64, &last, 8);
    }
    if (f < fields) {
        // Fewer than eight: their 9 m bytes lie within the first 64.
        const std::size_t m = fields - f;
        const __m512i words = _mm512_maskz_loadu_epi64(__mmask8((1u << m) - 1), from);
        _mm512_mask_storeu_epi8(out, (__mmask64(1) << (9 * m)) - 1,
                                SeparatedWords(words, separators));
    }
}

} // namespace

const KernelSet kAvx512Kernels{Digits,
                               Letters,
                               Alternating,
                               Fields,
                               Regenerate,
                               SeparateEights,
                               mt64jump::Avx512PowerOfX,
                               mt64jump::Avx512ApplyPolynomial};

} // namespace char_kernels

#endif
