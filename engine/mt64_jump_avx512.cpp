// The jump-ahead's two long loops in AVX-512 (F and BW), 64 bytes a vector.
//
// The squarings. A square is spread out a nibble at a time with one byte
// shuffle, divided by x^31 with word shifts, and reduced eight bytes at a
// time from the top: the eight bytes' table rows are found one after the
// other from the small table of row tails (each row changes the bytes
// below its own, so each choice depends on the rows before it), and then
// all eight rows are added in one pass, which loads and stores the square
// once for eight rows rather than once a row. The pass starts with its
// top vector, whose high word is the next eight bytes, so that their rows
// are found while the rest of the pass runs. The reduction is bound by
// reading the table's rows from the second-level cache.
//
// The Horner pass. The generator steps between two additions, some seven
// on average, are made a vector at a time: a word's step reads the words 0,
// 1 and 156 places on and makes the word 312 on, so the eight lanes of a
// vector read only words made before it and never depend on one another. A
// vector's lanes past the last step write words the window has not reached
// yet, which the next steps write again before anything reads them. The
// window moves along a buffer of four blocks and goes back to its start
// when it reaches the end. What bounds the pass is the additions' loads and
// stores of the window, 312 words each.
#include "engine/char_kernels_impl.h"
#include "engine/mt64_jump_impl.h"

#if MORVANE_X86_KERNELS

#include <algorithm>
#include <cstring>
#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start from a deliberately undefined register
// (_mm512_undefined_*), which its own analysis then reports as "may be used
// uninitialized" wherever they are inlined. The value is never read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#define MORVANE_AVX512 MORVANE_TARGET("avx512f,avx512bw")

namespace mt64jump {
namespace {

using mt64::kMatrixA;
using mt64::kMiddle;
using mt64::kUpperMask;

constexpr int kVector = 64;                      // bytes
constexpr int kLanes = 8;                        // words
constexpr int kChunks = kResidueBytes / kVector; // vectors of a residue
constexpr int kWideWords = kWideBytes / 8;
static_assert(kChunks * kVector == kResidueBytes);

MORVANE_AVX512 MORVANE_INLINE __m512i Splat(std::uint64_t value) {
    return _mm512_set1_epi64(static_cast<long long>(value));
}

MORVANE_AVX512 MORVANE_INLINE __m512i Load(const void* p) {
    return _mm512_loadu_si512(p);
}

MORVANE_AVX512 MORVANE_INLINE void Store(void* p, __m512i v) {
    _mm512_storeu_si512(p, v);
}

MORVANE_AVX512 MORVANE_INLINE __m512i Xor3(__m512i a, __m512i b, __m512i c) {
    return _mm512_ternarylogic_epi64(a, b, c, 0x96);
}

// wide[0..kWideBytes) = r^2 / x^31, not yet reduced; wide holds a zero
// word after them.
MORVANE_AVX512 MORVANE_INLINE void Square(const std::uint8_t* r, std::uint8_t* wide) {
    // Each byte of r to a 16-bit lane, its high nibble moved to the lane's
    // high byte; the shuffle spreads each nibble to the even bits of its
    // byte.
    const __m512i spread =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15, 0x40,
                                             0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55));
    const __m512i lowNibble = _mm512_set1_epi16(0x000F);
    const __m512i highNibble = _mm512_set1_epi16(0x0F00);
    for (int b = 0; b < kResidueBytes; b += kVector / 2) {
        const __m512i x =
            _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + b)));
        const __m512i nibbles =
            _mm512_ternarylogic_epi64(_mm512_and_si512(x, lowNibble), _mm512_slli_epi16(x, 4),
                                      highNibble, 0xF8); // a | (b & c)
        Store(wide + 2 * b, _mm512_shuffle_epi8(spread, nibbles));
    }
    // The square carries x^62; divide by x^31 (its low 62 bits are zero):
    // word i takes bits 31.. of word i and the low 31 of word i + 1.
    __m512i here = Load(wide);
    for (int i = 0; i < kWideWords; i += kLanes) {
        const __m512i next = Load(wide + 8 * (i + kLanes));
        Store(wide + 8 * i,
              _mm512_or_si512(_mm512_srli_epi64(here, kScale),
                              _mm512_slli_epi64(_mm512_alignr_epi64(next, here, 1), 64 - kScale)));
        here = next;
    }
}

// Adds the eight rows' vector i to the square's, and returns the sum.
MORVANE_AVX512 MORVANE_INLINE __m512i AddRows(std::uint8_t* base, const std::uint8_t* const rows[8],
                                              int i) {
    const int at = kVector * i;
    const __m512i a = Xor3(Load(base + at), Load(rows[0] + at), Load(rows[1] + at));
    const __m512i b = Xor3(Load(rows[2] + at), Load(rows[3] + at), Load(rows[4] + at));
    const __m512i c = Xor3(Load(rows[5] + at), Load(rows[6] + at), Load(rows[7] + at));
    const __m512i sum = Xor3(a, b, c);
    Store(base + at, sum);
    return sum;
}

// wide mod p * x^31 into r, eight bytes at a time from the top. Each
// pass adds its eight rows from the top vector down; the next eight bytes
// are the top of that first vector, so their rows are found from it while
// the rest of the pass runs.
MORVANE_AVX512 MORVANE_INLINE void Reduce(std::uint8_t* wide, std::uint8_t* r,
                                          const ReductionTable& table) {
    std::uint64_t w;
    std::memcpy(&w, wide + kWideBytes - 8, 8);
    const std::uint8_t* rows[8];
    FindRows(table, w, rows);
    for (int top = kWideBytes - 1; top >= kResidueBytes; top -= 8) {
        // The rows go from byte top - 2503 to top - 8.
        std::uint8_t* base = wide + top - 7 - kResidueBytes;
        // Bytes top - 15 .. top - 8 are the high word of the top vector.
        const __m512i high = AddRows(base, rows, kChunks - 1);
        const std::uint8_t* next[8];
        FindRows(table, std::uint64_t(_mm_extract_epi64(_mm512_extracti32x4_epi32(high, 3), 1)),
                 next);
        for (int i = kChunks - 2; i >= 0; --i)
            AddRows(base, rows, i);
        std::copy(next, next + 8, rows);
    }
    std::memcpy(r, wide, kResidueBytes);
}

// r = r * x.
MORVANE_AVX512 MORVANE_INLINE void MultiplyByX(std::uint8_t* r, const ReductionTable& table) {
    const __m512i carry = r[kResidueBytes - 1] >> 7 ? Splat(~std::uint64_t(0)) : Splat(0);
    const std::uint8_t* row = table.Row(1);
    __m512i before = _mm512_setzero_si512();
    for (int at = 0; at < kResidueBytes; at += kVector) {
        const __m512i here = Load(r + at);
        const __m512i shifted =
            _mm512_or_si512(_mm512_slli_epi64(here, 1),
                            _mm512_srli_epi64(_mm512_alignr_epi64(here, before, 7), 63));
        Store(r + at,
              _mm512_ternarylogic_epi64(shifted, carry, Load(row + at), 0x78)); // a ^ (b & c)
        before = here;
    }
}

MORVANE_AVX512 MORVANE_INLINE __m512i TwistLanes(__m512i upper, __m512i lower, __m512i far) {
    const __m512i x = _mm512_ternarylogic_epi64(Splat(kUpperMask), upper, lower, 0xCA);
    const __m512i shifted = _mm512_xor_si512(far, _mm512_srli_epi64(x, 1));
    return _mm512_mask_xor_epi64(shifted, _mm512_test_epi64_mask(x, Splat(1)), shifted,
                                 Splat(kMatrixA));
}

MORVANE_AVX512 MORVANE_INLINE void XorBlock(std::uint64_t* into, const std::uint64_t* a,
                                            const std::uint64_t* b) {
    for (int i = 0; i < kWords; i += kLanes)
        Store(into + i, _mm512_xor_si512(Load(a + i), Load(b + i)));
}

// The window's buffer (some slack after it besides): at the end of the
// buffer the window goes back to its start.
constexpr int kBufferWords = 4 * kWords;

// Words s + 312 .. s + 319, from the steps of the eight words at s.
MORVANE_AVX512 MORVANE_INLINE void Step(std::uint64_t* window, int s) {
    Store(window + s + kWords,
          TwistLanes(Load(window + s), Load(window + s + 1), Load(window + s + kMiddle)));
}

// The window's next steps generator steps. A few of them, as they nearly
// always are, take a fixed number of vectors, so that how many there are
// costs no branch.
constexpr int kFewSteps = 16;

MORVANE_AVX512 MORVANE_INLINE void Steps(std::uint64_t* window, int& start, int steps) {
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

MORVANE_AVX512 void Avx512PowerOfX(std::uint64_t e, std::uint8_t* r) {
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

MORVANE_AVX512 void Avx512ApplyPolynomial(const std::uint8_t* r, std::uint64_t* block) {
    // odd[(h - 1) / 2] = h(T) block for odd h below 2^kWindowBits, from
    // the block's own outputs seen from kWindowBits - 1 offsets.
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
