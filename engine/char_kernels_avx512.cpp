// The AVX-512 kernels (F and BW): eight words per vector in 64-bit lanes,
// the same per-lane table constants as the AVX2 path, with mask registers
// for the choices. Eight vectors make 64 characters, narrowed by two rounds
// of packing and put back in order by one dword permute and one byte
// shuffle. The last words of a call use masked loads and masked narrowing
// stores, so no word is ever read or written past the end and no scalar
// tail is needed.
#include "engine/char_kernels_impl.h"

#if MORVANE_X86_KERNELS

#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start from a deliberately undefined register
// (_mm512_undefined_*), which its own analysis then reports as "may be used
// uninitialized" wherever they are inlined. The value is never read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define MORVANE_AVX512 MORVANE_TARGET("avx512f,avx512bw")

namespace char_kernels {
namespace {

struct Lanes {
    __m512i shift;
    __m512i magic;
    __m512i modulus;
    __m512i lowMask;
    __m512i base;
};

MORVANE_AVX512 MORVANE_INLINE __m512i Splat(std::uint64_t value) {
    return _mm512_set1_epi64(static_cast<long long>(value));
}

MORVANE_AVX512 MORVANE_INLINE Lanes Uniform(const TableConstants& t) {
    return Lanes{Splat(t.shift), Splat(t.magic), Splat(t.modulus), Splat(t.lowMask), Splat(t.base)};
}

// Lanes whose bit is set in letters take the letter table, the others the
// digit table.
MORVANE_AVX512 MORVANE_INLINE Lanes Choose(const Lanes& digit, const Lanes& letter,
                                           __mmask8 letters) {
    return Lanes{_mm512_mask_blend_epi64(letters, digit.shift, letter.shift),
                 _mm512_mask_blend_epi64(letters, digit.magic, letter.magic),
                 _mm512_mask_blend_epi64(letters, digit.modulus, letter.modulus),
                 _mm512_mask_blend_epi64(letters, digit.lowMask, letter.lowMask),
                 _mm512_mask_blend_epi64(letters, digit.base, letter.base)};
}

// x ^ (y & c) in one instruction.
MORVANE_AVX512 MORVANE_INLINE __m512i XorAnd(__m512i x, __m512i y, __m512i c) {
    return _mm512_ternarylogic_epi64(x, y, c, 0x78);
}

MORVANE_AVX512 MORVANE_INLINE __m512i Temper(__m512i x) {
    x = XorAnd(x, _mm512_srli_epi64(x, 29), Splat(kTemper1));
    x = XorAnd(x, _mm512_slli_epi64(x, 17), Splat(kTemper2));
    x = XorAnd(x, _mm512_slli_epi64(x, 37), Splat(kTemper3));
    return _mm512_xor_si512(x, _mm512_srli_epi64(x, 43));
}

// The character of each lane's word, in the low byte of the lane; the rest
// of the lane is zero.
MORVANE_AVX512 MORVANE_INLINE __m512i Map(__m512i words, const Lanes& t) {
    const __m512i r = Temper(words);
    const __m512i h = _mm512_srlv_epi64(r, t.shift);
    const __m512i piece = Splat(0xFFFFFF);
    const __m512i s =
        _mm512_add_epi64(_mm512_add_epi64(_mm512_and_si512(h, piece),
                                          _mm512_and_si512(_mm512_srli_epi64(h, 24), piece)),
                         _mm512_srli_epi64(h, 48));
    const __m512i q = _mm512_srli_epi64(_mm512_mul_epu32(s, t.magic), 30);
    const __m512i remainder = _mm512_sub_epi64(s, _mm512_mul_epu32(q, t.modulus));
    const __m512i index =
        _mm512_add_epi64(_mm512_sllv_epi64(remainder, t.shift), _mm512_and_si512(r, t.lowMask));
    const __m512i c = _mm512_add_epi64(index, t.base);
    const __mmask8 lower = _mm512_cmpgt_epu64_mask(index, Splat(kLastUpper));
    return _mm512_mask_add_epi64(c, lower, c, Splat(kLowerStep));
}

// Stores the characters of v[0..8), 64 words in order, as 64 bytes.
MORVANE_AVX512 MORVANE_INLINE void Store64(char* out, const __m512i v[8]) {
    const __m512i ab = _mm512_or_si512(v[0], _mm512_slli_epi64(v[1], 32));
    const __m512i cd = _mm512_or_si512(v[2], _mm512_slli_epi64(v[3], 32));
    const __m512i ef = _mm512_or_si512(v[4], _mm512_slli_epi64(v[5], 32));
    const __m512i gh = _mm512_or_si512(v[6], _mm512_slli_epi64(v[7], 32));
    const __m512i bytes =
        _mm512_packus_epi16(_mm512_packus_epi32(ab, cd), _mm512_packus_epi32(ef, gh));
    // Dword j of 128-bit lane L now holds four of the words 16 j .. 16 j + 15:
    // bring those four dwords together in lane j, then order the bytes.
    const __m512i gather = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m512i order = _mm512_set_epi64(
        0x0F0D0B0907050301LL, 0x0E0C0A0806040200LL, 0x0F0D0B0907050301LL, 0x0E0C0A0806040200LL,
        0x0F0D0B0907050301LL, 0x0E0C0A0806040200LL, 0x0F0D0B0907050301LL, 0x0E0C0A0806040200LL);
    const __m512i result = _mm512_shuffle_epi8(_mm512_permutexvar_epi32(gather, bytes), order);
    _mm512_storeu_si512(out, result);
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

template <class Pattern>
MORVANE_AVX512 void Run(const std::uint64_t* words, std::size_t n, char* out, Pattern& pattern) {
    std::size_t k = 0;
    for (; k + 64 <= n; k += 64) {
        __m512i v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = Map(_mm512_loadu_si512(words + k + 8 * i), pattern.Next());
        Store64(out + k, v);
    }
    for (; k < n; k += 8) {
        const std::size_t left = n - k;
        const __mmask8 live = left >= 8 ? __mmask8(0xFF) : __mmask8((1u << left) - 1);
        const __m512i w = _mm512_maskz_loadu_epi64(live, words + k);
        _mm512_mask_cvtepi64_storeu_epi8(out + k, live, Map(w, pattern.Next()));
    }
}

MORVANE_AVX512 void Digits(const std::uint64_t* words, std::size_t n, char* out) {
    FixedLanes pattern{Uniform(kDigitTable)};
    Run(words, n, out, pattern);
}

MORVANE_AVX512 void Letters(const std::uint64_t* words, std::size_t n, char* out) {
    FixedLanes pattern{Uniform(kLetterTable)};
    Run(words, n, out, pattern);
}

MORVANE_AVX512 void Alternating(const std::uint64_t* words, std::size_t n, char* out,
                                unsigned firstOdd) {
    // A vector covers eight positions, so every vector has the same pattern.
    const __mmask8 letters = (firstOdd & 1u) ? __mmask8(0x55) : __mmask8(0xAA);
    FixedLanes pattern{Choose(Uniform(kDigitTable), Uniform(kLetterTable), letters)};
    Run(words, n, out, pattern);
}

MORVANE_AVX512 std::uint32_t Fields(const std::uint64_t* words, std::size_t n, char* out,
                                    std::uint32_t fieldLength, std::uint32_t phase) {
    const std::uint64_t cycle = 2 * std::uint64_t(fieldLength);
    const auto at = [&](std::uint64_t j) { return static_cast<long long>((phase + j) % cycle); };
    const __m512i position =
        _mm512_setr_epi64(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
    const __m512i cycles = Splat(cycle);
    FieldLanes pattern{
        Uniform(kDigitTable), Uniform(kLetterTable), position, Splat(fieldLength), cycles,
        Splat(8 % cycle)};
    Run(words, n, out, pattern);
    return std::uint32_t((phase + n) % cycle);
}

} // namespace

const KernelSet kAvx512Kernels{Digits, Letters, Alternating, Fields};

} // namespace char_kernels

#endif
