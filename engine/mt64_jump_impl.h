// What the jump-ahead's translation units share: the form of the residues,
// the reduction table, the sliding window's width, and the two long loops
// that each kernel path provides (engine/mt64_jump.cpp has the portable
// ones and explains the method; the vector ones are in mt64_jump_avx2.cpp
// and mt64_jump_avx512.cpp). Every path computes the same polynomials and
// the same state, bit for bit: the arithmetic is exact, only its order of
// work differs.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/mt64_jump.h"
#include "engine/mt64_recurrence.h"

namespace mt64jump {

inline constexpr int kWords = mt64::kWords;
static_assert(kWords == kMt64StateWords);

// Residues mod p are kept times x^31, so that the modulus p * x^31 has its
// leading term at bit 19968 = 8 * 2496 exactly: a residue is 2496 bytes,
// bit k in byte k / 8 (the same bits as 312 little-endian words), and a
// square before reduction twice that.
inline constexpr int kScale = 31;
inline constexpr int kResidueBytes = (kMt64Degree + kScale) / 8;
inline constexpr int kWideBytes = 2 * kResidueBytes;
static_assert(kResidueBytes * 8 == kMt64Degree + kScale, "the modulus must end on a byte");
static_assert(kResidueBytes == 8 * kWords);

// Row(c) is the multiple of p * x^31 below x^19976 whose byte 2496 (bits
// 19968..19975) is c: XORed in at the right offset it clears one byte.
// Each row has zero bytes around it, kRowLead before and at least 56
// after, so that a vector path may read a row at any offset from -kRowLead
// to 2503 without a bounds check. tails[c] is bytes 2489..2496 of Row(c)
// as a little-endian word, the part that reaches the eight bytes below a
// cleared one, for the vector paths' reduction eight bytes at a time.
struct ReductionTable {
    static constexpr int kRowLead = 64;
    static constexpr int kRowStride = kRowLead + 2560;
    static_assert(kRowStride >= kRowLead + kResidueBytes + 1 + 56);
    alignas(64) std::uint8_t rows[256][kRowStride];
    std::uint64_t tails[256];

    ReductionTable();
    const std::uint8_t* Row(unsigned c) const { return rows[c] + kRowLead; }
};

// The table, built at the first call (a constant of about 670 KB).
const ReductionTable& Table();

// The sliding window of the Horner pass takes the polynomial's
// coefficients this many at a time.
inline constexpr int kWindowBits = 6;
inline constexpr int kOddPowers = 1 << (kWindowBits - 1);

// r = x^e mod p, times x^31; r is a residue of kResidueBytes.
void PortablePowerOfX(std::uint64_t e, std::uint8_t* r);
// block = q(T) block, T being one generator step on a 312-word window and
// q the polynomial whose x^j coefficient is bit j + 31 of r.
void PortableApplyPolynomial(const std::uint8_t* r, std::uint64_t* block);

#if defined(MORVANE_RUNTIME_DISPATCH) && MORVANE_RUNTIME_DISPATCH &&                               \
    (defined(__x86_64__) || defined(_M_X64))
void Avx2PowerOfX(std::uint64_t e, std::uint8_t* r);
void Avx2ApplyPolynomial(const std::uint8_t* r, std::uint64_t* block);
void Avx512PowerOfX(std::uint64_t e, std::uint8_t* r);
void Avx512ApplyPolynomial(const std::uint8_t* r, std::uint64_t* block);
#endif

// The polynomial's coefficients as bits: coefficient j is bit j % 64 of
// word j / 64 (r shifted down by 31), with a zero word after the last.
inline constexpr int kCoefficientWords = kWords + 1;
inline void CoefficientWords(const std::uint8_t* r, std::uint64_t* q) {
    for (int i = 0; i < kWords; ++i) {
        std::uint64_t low = 0, high = 0;
        for (int b = 0; b < 8; ++b) {
            low |= std::uint64_t(r[8 * i + b]) << (8 * b);
            if (i + 1 < kWords)
                high |= std::uint64_t(r[8 * i + 8 + b]) << (8 * b);
        }
        q[i] = (low >> kScale) | (high << (64 - kScale));
    }
    q[kWords] = 0;
}

// The highest j' <= j whose coefficient is 1, or -1 if there is none.
inline int HighestCoefficient(const std::uint64_t* q, int j) {
    int w = j >> 6;
    std::uint64_t bits = q[w] & (~std::uint64_t(0) >> (63 - (j & 63)));
    while (bits == 0) {
        if (--w < 0)
            return -1;
        bits = q[w];
    }
    return 64 * w + std::bit_width(bits) - 1;
}

// Coefficients lo .. lo + count - 1 as a number, coefficient lo its low
// bit; 1 <= count <= kWindowBits, lo >= 0.
inline unsigned CoefficientRun(const std::uint64_t* q, int lo, int count) {
    const int w = lo >> 6, shift = lo & 63;
    std::uint64_t bits = q[w] >> shift;
    if (shift != 0)
        bits |= q[w + 1] << (64 - shift);
    return unsigned(bits & ((1u << count) - 1));
}

// One stage of the Horner pass, from coefficient j down: take steps
// generator steps, then add odd(T) block (none when odd is 0, which only
// the last stage has). j moves to the next coefficient left; the pass is
// over when it is below 0.
struct HornerStage {
    int steps;
    unsigned odd;
};

inline HornerStage NextStage(const std::uint64_t* q, int& j) {
    const int i = HighestCoefficient(q, j);
    if (i < 0) {
        const HornerStage last{j + 1, 0};
        j = -1;
        return last;
    }
    // The run from coefficient i down, kWindowBits long at most, ending on
    // its lowest 1.
    int length = std::min(kWindowBits, i + 1);
    unsigned h = CoefficientRun(q, i - length + 1, length);
    const int below = std::countr_zero(h);
    h >>= below;
    length -= below;
    const HornerStage stage{j - i + length, h};
    j = i - length;
    return stage;
}

} // namespace mt64jump
