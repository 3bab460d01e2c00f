// The jump-ahead's two long loops in AVX2, 32 bytes a vector: the same
// steps as the AVX-512 path (mt64_jump_avx512.cpp explains them), with
// two-operand XORs and lane permutes where that path has three-operand
// logic and word alignment.
#include "engine/char_kernels_impl.h"
#include "engine/mt64_jump_impl.h"

#if MORVANE_X86_KERNELS

#include <algorithm>
#include <cstring>
#include <immintrin.h>

#define MORVANE_AVX2 MORVANE_TARGET("avx2")

namespace mt64jump {
namespace {

using mt64::kMatrixA;
using mt64::kMiddle;
using mt64::kUpperMask;

constexpr int kVector = 32;                      // bytes
constexpr int kLanes = 4;                        // words
constexpr int kChunks = kResidueBytes / kVector; // vectors of a residue
constexpr int kWideWords = kWideBytes / 8;
static_assert(kChunks * kVector == kResidueBytes);

MORVANE_AVX2 MORVANE_INLINE __m256i Splat(std::uint64_t value) {
    return _mm256_set1_epi64x(static_cast<long long>(value));
}

MORVANE_AVX2 MORVANE_INLINE __m256i Load(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

MORVANE_AVX2 MORVANE_INLINE void Store(void* p, __m256i v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

MORVANE_AVX2 MORVANE_INLINE __m256i Xor(__m256i a, __m256i b) {
    return _mm256_xor_si256(a, b);
}

// wide[0..kWideBytes) = r^2 / x^31, not yet reduced; wide holds a zero
// word after them.
MORVANE_AVX2 MORVANE_INLINE void Square(const std::uint8_t* r, std::uint8_t* wide) {
    const __m256i spread =
        _mm256_setr_epi8(0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15, 0x40, 0x41, 0x44, 0x45,
                         0x50, 0x51, 0x54, 0x55, 0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                         0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55);
    const __m256i lowNibble = _mm256_set1_epi16(0x000F);
    const __m256i highNibble = _mm256_set1_epi16(0x0F00);
    for (int b = 0; b < kResidueBytes; b += kVector / 2) {
        const __m256i x =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + b)));
        const __m256i nibbles = _mm256_or_si256(
            _mm256_and_si256(x, lowNibble), _mm256_and_si256(_mm256_slli_epi16(x, 4), highNibble));
        Store(wide + 2 * b, _mm256_shuffle_epi8(spread, nibbles));
    }
    for (int i = 0; i < kWideWords; i += kLanes)
        Store(wide + 8 * i,
              _mm256_or_si256(_mm256_srli_epi64(Load(wide + 8 * i), kScale),
                              _mm256_slli_epi64(Load(wide + 8 * i + 8), 64 - kScale)));
}

// Adds the eight rows' vector i to the square's, and returns the sum.
MORVANE_AVX2 MORVANE_INLINE __m256i AddRows(std::uint8_t* base, const std::uint8_t* const rows[8],
                                            int i) {
    const int at = kVector * i;
    const __m256i a = Xor(Xor(Load(rows[0] + at), Load(rows[1] + at)),
                          Xor(Load(rows[2] + at), Load(rows[3] + at)));
    const __m256i b = Xor(Xor(Load(rows[4] + at), Load(rows[5] + at)),
                          Xor(Load(rows[6] + at), Load(rows[7] + at)));
    const __m256i sum = Xor(Load(base + at), Xor(a, b));
    Store(base + at, sum);
    return sum;
}

// wide mod p * x^31 into r.
MORVANE_AVX2 MORVANE_INLINE void Reduce(std::uint8_t* wide, std::uint8_t* r,
                                        const ReductionTable& table) {
    std::uint64_t w;
    std::memcpy(&w, wide + kWideBytes - 8, 8);
    const std::uint8_t* rows[8];
    FindRows(table, w, rows);
    for (int top = kWideBytes - 1; top >= kResidueBytes; top -= 8) {
        std::uint8_t* base = wide + top - 7 - kResidueBytes;
        const __m256i high = AddRows(base, rows, kChunks - 1);
        const std::uint8_t* next[8];
        FindRows(table, std::uint64_t(_mm256_extract_epi64(high, 3)), next);
        for (int i = kChunks - 2; i >= 0; --i)
            AddRows(base, rows, i);
        std::copy(next, next + 8, rows);
    }
    std::memcpy(r, wide, kResidueBytes);
}

// r = r * x.
MORVANE_AVX2 MORVANE_INLINE void MultiplyByX(std::uint8_t* r, const ReductionTable& table) {
    const __m256i carry = r[kResidueBytes - 1] >> 7 ? Splat(~std::uint64_t(0)) : Splat(0);
    const std::uint8_t* row = table.Row(1);
    __m256i before = _mm256_setzero_si256();
    for (int at = 0; at < kResidueBytes; at += kVector) {
        const __m256i here = Load(r + at);
        // The word below each: lanes 3, 0, 1, 2 of here, lane 0 from before.
        const __m256i below = _mm256_blend_epi32(_mm256_permute4x64_epi64(here, 0x93),
                                                 _mm256_permute4x64_epi64(before, 0xFF), 0x03);
        const __m256i shifted =
            _mm256_or_si256(_mm256_slli_epi64(here, 1), _mm256_srli_epi64(below, 63));
        Store(r + at, Xor(shifted, _mm256_and_si256(carry, Load(row + at))));
        before = here;
    }
}

MORVANE_AVX2 MORVANE_INLINE __m256i TwistLanes(__m256i upper, __m256i lower, __m256i far) {
    const __m256i x = _mm256_or_si256(_mm256_and_si256(upper, Splat(kUpperMask)),
                                      _mm256_andnot_si256(Splat(kUpperMask), lower));
    const __m256i odd = _mm256_sub_epi64(_mm256_setzero_si256(), _mm256_and_si256(x, Splat(1)));
    return Xor(Xor(far, _mm256_srli_epi64(x, 1)), _mm256_and_si256(odd, Splat(kMatrixA)));
}

MORVANE_AVX2 MORVANE_INLINE void XorBlock(std::uint64_t* into, const std::uint64_t* a,
                                          const std::uint64_t* b) {
    for (int i = 0; i < kWords; i += kLanes)
        Store(into + i, Xor(Load(a + i), Load(b + i)));
}

// The window's buffer (some slack after it besides): at the end of the
// buffer the window goes back to its start.
constexpr int kBufferWords = 4 * kWords;

// Words s + 312 .. s + 315, from the steps of the four words at s.
MORVANE_AVX2 MORVANE_INLINE void Step(std::uint64_t* window, int s) {
    Store(window + s + kWords,
          TwistLanes(Load(window + s), Load(window + s + 1), Load(window + s + kMiddle)));
}

// The window's next steps generator steps. A few of them, as they nearly
// always are, take a fixed number of vectors, so that how many there are
// costs no branch.
constexpr int kFewSteps = 16;

MORVANE_AVX2 MORVANE_INLINE void Steps(std::uint64_t* window, int& start, int steps) {
    if (steps <= kFewSteps && start + steps <= kBufferWords - kWords) {
        for (int s = 0; s < kFewSteps; s += kLanes)
            Step(window, start + s);
        start += steps;
        return;
    }
    while (steps > 0) {
        if (start == kBufferWords - kWords) {
            std::memcpy(window, window + start, sizeof(std::uint64_t) * kWords);
            start = 0;
        }
        const int batch = std::min(steps, kBufferWords - kWords - start);
        for (int s = start; s < start + batch; s += kLanes)
            Step(window, s);
        start += batch;
        steps -= batch;
    }
}

} // namespace

MORVANE_AVX2 void Avx2PowerOfX(std::uint64_t e, std::uint8_t* r) {
    const ReductionTable& table = Table();
    alignas(64) std::uint8_t wide[kWideBytes + kVector];
    std::memset(wide + kWideBytes, 0, kVector);
    int rest = StartPowerOfX(e, r);
    while (rest > 0) {
        --rest;
        Square(r, wide);
        Reduce(wide, r, table);
        if ((e >> rest) & 1)
            MultiplyByX(r, table);
    }
}

MORVANE_AVX2 void Avx2ApplyPolynomial(const std::uint8_t* r, std::uint64_t* block) {
    struct Tables {
        alignas(64) std::uint64_t stream[kWords + kWindowBits];
        alignas(64) std::uint64_t odd[kOddPowers][kWords];
    };
    Tables tables;
    std::uint64_t* stream = tables.stream;
    std::memcpy(stream, block, sizeof(std::uint64_t) * kWords);
    for (int m = 0; m < kWindowBits - 1; ++m)
        stream[kWords + m] = mt64::Twist(stream[m], stream[m + 1], stream[m + kMiddle]);
    std::memcpy(tables.odd[0], block, sizeof(std::uint64_t) * kWords);
    for (int h = 3; h < 2 * kOddPowers; h += 2) {
        const int top = std::bit_width(unsigned(h)) - 1;
        XorBlock(tables.odd[h / 2], tables.odd[(h ^ (1 << top)) / 2], stream + top);
    }

    alignas(64) std::uint64_t window[kBufferWords + kFewSteps];
    std::memset(window, 0, sizeof(std::uint64_t) * kWords);
    int start = 0;
    HornerStages stages(r);
    while (!stages.Done()) {
        const HornerStage stage = stages.Next();
        Steps(window, start, stage.steps);
        if (stage.odd != 0)
            XorBlock(window + start, window + start, tables.odd[stage.odd / 2]);
    }
    std::memcpy(block, window + start, sizeof(std::uint64_t) * kWords);
}

} // namespace mt64jump

#endif
