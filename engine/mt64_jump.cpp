// A jump of J draws uses the characteristic polynomial p of the generator's
// word recurrence. Every bit position of the word sequence satisfies p, so
// with q = x^J mod p the block J words ahead is the sum of the blocks
// 0..deg q words ahead whose coefficient in q is 1. x^J mod p takes at most
// 64 squarings (square-and-multiply); the sum is built by Horner's scheme,
// where "times x" is one generator step on a 312-word window. Both costs
// grow with log J, not J.
//
// The squarings are the hot part. Squaring over GF(2) only spreads the
// bits apart; the reduction mod p goes a byte at a time from the top with a
// table of the 256 multiples of p that clear one byte. To make every byte
// of the modulus line up, residues are kept multiplied by x^31, so that the
// modulus p * x^31 has its leading term at bit 19968 = 8 * 2496 exactly. The
// residues are byte arrays, bit k in byte k / 8, which keeps the code the
// same on any byte order, and the inner loop is a plain XOR of 2496 bytes
// that the compiler vectorises.
//
// This file holds the portable forms of the squarings and of the Horner
// pass; the x86 vector forms (mt64_jump_avx2.cpp, mt64_jump_avx512.cpp)
// are taken on the character kernels' path (char_kernels.h), chosen once
// from what the CPU offers. Every path gives the same bits.
//
// The relation holds only for words that the recurrence produced: the low
// 31 bits of the first word of a freshly seeded state are never used by the
// recurrence, so the sequence starting there does not satisfy p. The jump
// therefore regenerates one block the ordinary way first and applies the
// polynomial to that block.
#include "engine/mt64_jump.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/char_kernels_impl.h"
#include "engine/mt64_jump_impl.h"
#include "engine/mt64_recurrence.h"

namespace mt64jump {

alignas(64) constexpr std::uint64_t kCharPoly[kWords] = {
#include "engine/mt64_charpoly.inc"
};

ReductionTable::ReductionTable() {
    std::memset(rows, 0, sizeof rows);
    std::uint8_t modulus[kResidueBytes + 1] = {};
    for (int k = 0; k <= kMt64Degree; ++k)
        if ((kCharPoly[k / 64] >> (k % 64)) & 1) {
            const int bit = k + kScale;
            modulus[bit / 8] |= std::uint8_t(1u << (bit % 8));
        }
    // basis[k]: top byte exactly 1 << k. The modulus times x^k has bit k of
    // the top byte set, and the lower bits of it are cleared with the
    // earlier basis rows, which touch only their own top bit.
    std::uint8_t basis[8][kResidueBytes + 1];
    for (int k = 0; k < 8; ++k) {
        unsigned carry = 0;
        for (int b = 0; b <= kResidueBytes; ++b) {
            const unsigned v = modulus[b];
            basis[k][b] = std::uint8_t((v << k) | carry);
            carry = k == 0 ? 0 : v >> (8 - k);
        }
        for (int i = k - 1; i >= 0; --i)
            if ((basis[k][kResidueBytes] >> i) & 1)
                for (int b = 0; b <= kResidueBytes; ++b)
                    basis[k][b] ^= basis[i][b];
    }
    for (int c = 1; c < 256; ++c) {
        const std::uint8_t* rest = Row(unsigned(c & (c - 1)));
        const std::uint8_t* low = basis[std::countr_zero(unsigned(c))];
        std::uint8_t* row = rows[c] + kRowLead;
        for (int b = 0; b <= kResidueBytes; ++b)
            row[b] = rest[b] ^ low[b];
    }
    for (int c = 0; c < 256; ++c) {
        std::uint64_t tail = 0;
        for (int b = 0; b < 8; ++b)
            tail |= std::uint64_t(Row(unsigned(c))[kResidueBytes - 7 + b]) << (8 * b);
        tails[c] = tail;
    }
}

const ReductionTable& Table() {
    static const ReductionTable table;
    return table;
}

} // namespace mt64jump

namespace {

using mt64::kMiddle;
using mt64::Regenerate;
using mt64::Twist;
using mt64jump::kCharPoly;
using mt64jump::kOddPowers;
using mt64jump::kResidueBytes;
using mt64jump::kScale;
using mt64jump::kWideBytes;
using mt64jump::kWindowBits;
using mt64jump::kWords;
using mt64jump::ReductionTable;

// The bits of a nibble spread to the even bits of a byte.
constexpr std::uint8_t kSpread[16] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                                      0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};

// r = r^2 (in residue terms: (r/x^31)^2 mod p, times x^31).
void SquareMod(std::uint8_t* r, std::uint8_t* wide, const ReductionTable& table) {
    for (int b = 0; b < kResidueBytes; ++b) {
        wide[2 * b] = kSpread[r[b] & 15];
        wide[2 * b + 1] = kSpread[r[b] >> 4];
    }
    // The square carries x^62; divide by x^31 (its low 62 bits are zero).
    for (int b = 0; b < kWideBytes - 4; ++b)
        wide[b] = std::uint8_t((wide[b + 3] >> 7) | (wide[b + 4] << 1));
    wide[kWideBytes - 4] = std::uint8_t(wide[kWideBytes - 1] >> 7);
    wide[kWideBytes - 3] = wide[kWideBytes - 2] = wide[kWideBytes - 1] = 0;

    for (int top = kWideBytes - 1; top >= kResidueBytes; --top) {
        const std::uint8_t c = wide[top];
        if (c == 0)
            continue;
        const std::uint8_t* row = table.Row(c);
        std::uint8_t* dst = wide + (top - kResidueBytes);
        for (int b = 0; b < kResidueBytes; ++b)
            dst[b] ^= row[b];
        wide[top] = 0;
    }
    std::memcpy(r, wide, kResidueBytes);
}

// r = r * x.
void MultiplyByX(std::uint8_t* r, const ReductionTable& table) {
    unsigned carry = 0;
    for (int b = 0; b < kResidueBytes; ++b) {
        const unsigned v = r[b];
        r[b] = std::uint8_t((v << 1) | carry);
        carry = v >> 7;
    }
    if (carry != 0)
        for (int b = 0; b < kResidueBytes; ++b)
            r[b] ^= table.Row(1)[b];
}

} // namespace

namespace mt64jump {

void PortablePowerOfX(std::uint64_t e, std::uint8_t* r) {
    const ReductionTable& table = Table();
    alignas(64) std::uint8_t wide[kWideBytes];
    int rest = StartPowerOfX(e, r);
    while (rest > 0) {
        --rest;
        SquareMod(r, wide, table);
        if ((e >> rest) & 1)
            MultiplyByX(r, table);
    }
}

// block = q(T) block, T being one generator step on a 312-word window and q
// the polynomial whose x^j coefficient is bit j + 31 of r. The window slides
// along a buffer of two blocks and moves back when it reaches the end.
//
// Horner's scheme would add the block into the window once per nonzero
// coefficient, some 10,000 additions of 312 words, which is most of a
// jump's time. The sliding-window method (Haramoto, Matsumoto, Nishimura,
// Panneton, L'Ecuyer, 2008) takes the coefficients kWindowBits at a time:
// a run of them that starts and ends on a 1, read as a polynomial h, adds
// h(T) block from a table of the 2^(kWindowBits - 1) odd ones, built once
// per jump. That is some 2,900 additions plus 31 to build the table (80 KB of stack), and
// the generator steps stay one per coefficient.
void PortableApplyPolynomial(const std::uint8_t* r, std::uint64_t* block) {
    auto coefficient = [r](int j) { return (r[(j + kScale) / 8] >> ((j + kScale) % 8)) & 1; };
    // table[(h - 1) / 2] = h(T) block for odd h below 2^kWindowBits: the
    // block's own outputs, 312 words seen from kWindowBits - 1 offsets.
    struct Tables {
        alignas(64) std::uint64_t stream[kWords + kWindowBits];
        alignas(64) std::uint64_t odd[kOddPowers][kWords];
    };
    Tables tables;
    std::uint64_t* stream = tables.stream;
    std::memcpy(stream, block, sizeof(std::uint64_t) * kWords);
    for (int m = 0; m < kWindowBits - 1; ++m)
        stream[kWords + m] = Twist(stream[m], stream[m + 1], stream[m + kMiddle]);
    std::memcpy(tables.odd[0], block, sizeof(std::uint64_t) * kWords);
    for (int h = 3; h < 2 * kOddPowers; h += 2) {
        const int top = std::bit_width(unsigned(h)) - 1;
        const std::uint64_t* lower = tables.odd[(h ^ (1 << top)) / 2];
        const std::uint64_t* shifted = stream + top;
        std::uint64_t* out = tables.odd[h / 2];
        for (int i = 0; i < kWords; ++i)
            out[i] = lower[i] ^ shifted[i];
    }

    alignas(64) std::uint64_t window[2 * kWords];
    std::memset(window, 0, sizeof(std::uint64_t) * kWords);
    int start = 0;
    auto step = [&window, &start] {
        window[start + kWords] = Twist(window[start], window[start + 1], window[start + kMiddle]);
        if (++start == kWords) {
            std::memcpy(window, window + kWords, sizeof(std::uint64_t) * kWords);
            start = 0;
        }
    };
    int j = kMt64Degree - 1;
    while (j >= 0) {
        if (!coefficient(j)) {
            step();
            --j;
            continue;
        }
        // The coefficients j down to j - length + 1, the lowest a 1.
        int length = std::min(kWindowBits, j + 1);
        while (!coefficient(j - length + 1))
            --length;
        unsigned h = 0;
        for (int k = 0; k < length; ++k) {
            h = (h << 1) | unsigned(coefficient(j - k));
            step();
        }
        const std::uint64_t* add = tables.odd[h / 2];
        std::uint64_t* acc = window + start;
        for (int i = 0; i < kWords; ++i)
            acc[i] ^= add[i];
        j -= length;
    }
    std::memcpy(block, window + start, sizeof(std::uint64_t) * kWords);
}

} // namespace mt64jump

namespace {

// The squarings and the Horner pass on the kernel path in use.
void PowerOfX(std::uint64_t e, std::uint8_t* r) {
    char_kernels::ActiveKernels().powerOfX(e, r);
}

void ApplyPolynomial(const std::uint8_t* r, std::uint64_t* block) {
    char_kernels::ActiveKernels().applyPolynomial(r, block);
}

} // namespace

bool JumpAhead(std::uint64_t state[kMt64StateWords], int& index, std::uint64_t draws) {
    if (index < 0 || index > kWords + 1)
        return false;
    if (draws == 0)
        return true;
    if (index == kWords + 1) {
        mt64::SeedState(state, mt64::kDefaultSeed);
        index = kWords;
    }
    // The last of the draws delivers the word at index + draws - 1, counted
    // from the start of this block; split so that nothing overflows.
    const std::uint64_t last = draws - 1;
    const std::uint64_t within = last % kWords + std::uint64_t(index);
    std::uint64_t blocks = last / kWords + within / kWords;
    const int newIndex = int(within % kWords) + 1;
    if (blocks > 0) {
        Regenerate(state);
        --blocks;
    }
    if (blocks > 0) {
        // 312 * blocks <= draws - 1: no overflow.
        alignas(64) std::uint8_t r[kResidueBytes];
        PowerOfX(std::uint64_t(kWords) * blocks, r);
        ApplyPolynomial(r, state);
    }
    index = newIndex;
    return true;
}

void Mt64Jump::Set(std::uint64_t blocks) {
    static_assert(kResidueBytes == mt64jump::kResidueBytes);
    m_blocks = blocks < 1 ? 1 : blocks;
    PowerOfX(std::uint64_t(kWords) * (m_blocks - 1), m_residue);
}

bool Mt64Jump::Apply(std::uint64_t state[kMt64StateWords], int& index) const {
    // From a word inside a block (index 1..312) the last draw of the jump
    // lies m_blocks blocks on, at the same index: one regeneration, then
    // the polynomial for the rest, exactly as JumpAhead goes. A state just
    // regenerated or never seeded is rare enough to take the general way.
    if (m_blocks == 0)
        return index >= 0 && index <= kWords + 1;
    if (index < 1 || index > kWords)
        return JumpAhead(state, index, Draws());
    Regenerate(state);
    if (m_blocks > 1)
        ApplyPolynomial(m_residue, state);
    return true;
}

const std::uint64_t* Mt64CharacteristicPolynomial() {
    return kCharPoly;
}
