// Berlekamp-Massey over GF(2) on packed bits. The sequence is kept
// reversed so that each discrepancy is the parity of a word-wise AND of the
// connection polynomial with a window of it; at the MT19937-64 size (39874
// bits, degree 19937) that is some tens of millions of word operations.
//
// The sequence is bit 0 of the raw (untempered) state words. Tempering and
// the choice of bit do not matter: every such sequence is a linear image of
// the same state, and the recurrence's polynomial is irreducible, so every
// non-zero one has that polynomial as its minimal polynomial.
#include "tools/mt64_charpoly/mt64_charpoly.h"

#include <bit>
#include <cstddef>

namespace mt64charpoly {

namespace {

// 64 bits of a packed bit array starting at bit pos (zero past its end).
std::uint64_t Window(const std::vector<std::uint64_t>& a, std::size_t pos) {
    const std::size_t word = pos / 64;
    const unsigned shift = unsigned(pos % 64);
    const std::uint64_t low = word < a.size() ? a[word] : 0;
    if (shift == 0)
        return low;
    const std::uint64_t high = word + 1 < a.size() ? a[word + 1] : 0;
    return (low >> shift) | (high << (64 - shift));
}

// c ^= b * x^m, for the first words of b.
void XorShifted(std::vector<std::uint64_t>& c, const std::vector<std::uint64_t>& b,
                std::size_t words, std::size_t m) {
    const std::size_t wordShift = m / 64;
    const unsigned bitShift = unsigned(m % 64);
    for (std::size_t w = 0; w < words && w + wordShift < c.size(); ++w) {
        c[w + wordShift] ^= b[w] << bitShift;
        if (bitShift != 0 && w + wordShift + 1 < c.size())
            c[w + wordShift + 1] ^= b[w] >> (64 - bitShift);
    }
}

} // namespace

std::vector<std::uint64_t> MinimalPolynomial(const std::vector<std::uint8_t>& bits, int& degree) {
    const std::size_t n = bits.size();
    // reversed[k] = bits[n - 1 - k]: the terms s[i - j], j = 0, 1, ..., read
    // upwards from bit n - 1 - i.
    std::vector<std::uint64_t> reversed(n / 64 + 2, 0);
    for (std::size_t k = 0; k < n; ++k)
        if (bits[n - 1 - k] & 1)
            reversed[k / 64] |= std::uint64_t(1) << (k % 64);

    const std::size_t words = n / 64 + 4;
    std::vector<std::uint64_t> c(words, 0), b(words, 0), saved;
    c[0] = 1;
    b[0] = 1;
    std::size_t length = 0; // L, the current recurrence length; deg c <= L
    std::size_t bLength = 0;
    std::size_t m = 1;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t acc = 0;
        const std::size_t start = n - 1 - i;
        for (std::size_t w = 0; w <= length / 64; ++w)
            acc ^= c[w] & Window(reversed, start + 64 * w);
        if ((std::popcount(acc) & 1) == 0) {
            ++m;
        } else if (2 * length <= i) {
            saved = c;
            XorShifted(c, b, bLength / 64 + 1, m);
            const std::size_t previous = length;
            length = i + 1 - length;
            b.swap(saved);
            bLength = previous;
            m = 1;
        } else {
            XorShifted(c, b, bLength / 64 + 1, m);
            ++m;
        }
    }

    // c is the connection polynomial 1 + c_1 x + ... + c_L x^L; the
    // characteristic polynomial is its reverse, x^L c(1/x).
    degree = int(length);
    std::vector<std::uint64_t> p(length / 64 + 1, 0);
    for (std::size_t k = 0; k <= length; ++k)
        if ((c[k / 64] >> (k % 64)) & 1) {
            const std::size_t j = length - k;
            p[j / 64] |= std::uint64_t(1) << (j % 64);
        }
    return p;
}

std::vector<std::uint64_t> ComputeMt64CharPoly() {
    constexpr int kWords = 312;
    constexpr int kMiddle = 156;
    constexpr int kDegree = 19937;
    constexpr std::uint64_t kMatrixA = 0xB5026F5AA96619E9ULL;
    constexpr std::uint64_t kUpperMask = 0xFFFFFFFF80000000ULL;
    constexpr std::uint64_t kLowerMask = 0x7FFFFFFFULL;

    // Words y_0 .. y_311 from the single-word seeding with 5489, then
    // y_{k+312} = y_{k+156} ^ A(upper(y_k) | lower(y_{k+1})) in a ring.
    std::uint64_t ring[kWords];
    ring[0] = 5489;
    for (int i = 1; i < kWords; ++i)
        ring[i] = 6364136223846793005ULL * (ring[i - 1] ^ (ring[i - 1] >> 62)) + std::uint64_t(i);

    std::vector<std::uint8_t> bits(2 * kDegree);
    for (std::size_t k = 0; k < bits.size(); ++k) {
        const int i = int(k % kWords);
        const std::uint64_t x = (ring[i] & kUpperMask) | (ring[(i + 1) % kWords] & kLowerMask);
        ring[i] =
            ring[(i + kMiddle) % kWords] ^ (x >> 1) ^ ((std::uint64_t(0) - (x & 1)) & kMatrixA);
        bits[k] = std::uint8_t(ring[i] & 1);
    }
    int degree = 0;
    std::vector<std::uint64_t> p = MinimalPolynomial(bits, degree);
    p.resize(kWords, 0);
    return p;
}

} // namespace mt64charpoly
