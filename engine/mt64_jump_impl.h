// What the jump-ahead's translation units share: the form of the residues,
// the reduction table, the sliding window's width, and the two long loops
// that each kernel path provides (engine/mt64_jump.cpp has the portable
// ones and explains the method; the vector ones are in mt64_jump_avx2.cpp
// and mt64_jump_avx512.cpp). Every path computes the same polynomials and
// the same state, bit for bit: the arithmetic is exact, only its order of
// work differs.
#pragma once

#include <algorithm>
#include <array>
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

// The vector paths' reduction takes eight bytes of a square at a time, the
// eight bytes below some byte top as the little-endian word w (top its high
// byte). Their rows are found one after the other, each clearing its byte
// and changing only the bytes below it, and returned as rows[k] for byte
// top - k, each set back 7 - k bytes: rows[k] + i is what the reduction
// adds to byte top - 2503 + i, for i = 0 .. 2495.
inline void FindRows(const ReductionTable& table, std::uint64_t w, const std::uint8_t* rows[8]) {
    for (int k = 0; k < 8; ++k) {
        const auto c = unsigned(w >> (56 - 8 * k)) & 0xFF;
        rows[k] = table.Row(c) - (7 - k);
        w ^= table.tails[c] >> (8 * k);
    }
}

// r = x^h times x^31 for the leading bits h of e, up to 14 of them: a
// power below the degree, which needs no reduction. Returns how many bits
// of e are left for square-and-multiply.
inline int StartPowerOfX(std::uint64_t e, std::uint8_t* r) {
    const int width = std::bit_width(e);
    const int rest = width > 14 ? width - 14 : 0;
    const int head = int(e >> rest) + kScale;
    for (int b = 0; b < kResidueBytes; ++b)
        r[b] = 0;
    r[head / 8] = std::uint8_t(1u << (head % 8));
    return rest;
}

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

// The Horner pass's stages, read from the top coefficient down. Each stage
// takes some generator steps and then adds odd(T) block for an odd odd
// below 2^kWindowBits (none when odd is 0): the zero coefficients before
// the next 1, then the run of at most kWindowBits from that 1 down to the
// lowest 1 within them, read as the polynomial odd.
//
// The scan is a chain, each stage starting where the last one ended, and
// the vector paths would wait on it if it took long; so the coefficients
// are laid out from the top down first (bit t of the stream is the
// coefficient of x^(19936 - t): r bit-reversed), and a stage costs two
// loads, one count of trailing zeros and one look-up.
struct HornerStage {
    int steps;
    unsigned odd;
};

constexpr std::array<std::uint8_t, 256> ReversedBytes() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v)
        for (int k = 0; k < 8; ++k)
            table[v] |= std::uint8_t(((v >> k) & 1) << (7 - k));
    return table;
}
// For a run whose bit k is the coefficient k places below its first 1
// (bit 0): its length to the last 1 in the low 3 bits, and above them
// the polynomial it reads as (its first 1 the top term).
constexpr std::array<std::uint16_t, 1 << kWindowBits> RunTable() {
    std::array<std::uint16_t, 1 << kWindowBits> table{};
    for (unsigned v = 1; v < (1u << kWindowBits); v += 2) {
        const int length = std::bit_width(v);
        unsigned h = 0;
        for (int k = 0; k < length; ++k)
            h |= ((v >> k) & 1) << (length - 1 - k);
        table[v] = std::uint16_t(unsigned(length) | h << 3);
    }
    return table;
}
inline constexpr std::array<std::uint8_t, 256> kReversedBytes = ReversedBytes();
inline constexpr std::array<std::uint16_t, 1 << kWindowBits> kRuns = RunTable();

class HornerStages {
public:
    explicit HornerStages(const std::uint8_t* r) {
        for (int i = 0; i < kWords; ++i) {
            std::uint64_t word = 0;
            for (int b = 0; b < 8; ++b)
                word |= std::uint64_t(kReversedBytes[r[kResidueBytes - 1 - (8 * i + b)]])
                        << (8 * b);
            m_stream[i] = word;
        }
        m_stream[kWords] = 0;
    }

    bool Done() const { return m_done >= kMt64Degree; }

    HornerStage Next() {
        // The next 64 coefficients (beyond the last, zeros).
        const int w = m_done >> 6, shift = m_done & 63;
        const std::uint64_t bits =
            (m_stream[w] >> shift) | ((m_stream[w + 1] << 1) << (63 - shift));
        const int zeros = std::countr_zero(bits | (std::uint64_t(1) << 63));
        if (zeros > kLongZeros) {
            // A long run of zeros, or the end: some of them, no addition.
            const int steps = std::min(kLongZeros, kMt64Degree - m_done);
            m_done += steps;
            return HornerStage{steps, 0};
        }
        const unsigned run = kRuns[(bits >> zeros) & ((1u << kWindowBits) - 1)];
        const HornerStage stage{zeros + int(run & 7), run >> 3};
        m_done += stage.steps;
        return stage;
    }

private:
    // Past this many zeros the run after them may not be in the 64 bits.
    static constexpr int kLongZeros = 64 - kWindowBits;

    std::uint64_t m_stream[kWords + 1]; // bit t % 64 of word t / 64: coefficient 19936 - t
    int m_done = 0;                     // coefficients taken, from the top
};

} // namespace mt64jump
