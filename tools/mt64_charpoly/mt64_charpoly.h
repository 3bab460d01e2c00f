// Finds the characteristic polynomial of the MT19937-64 recurrence from the
// generator's own output, so that the constant table the jump-ahead uses
// can be rebuilt and checked rather than taken on trust.
#pragma once

#include <cstdint>
#include <vector>

namespace mt64charpoly {

// Minimal polynomial of a bit sequence over GF(2) by Berlekamp-Massey: the
// lowest-degree p (returned as its degree and its coefficients, coefficient
// of x^k in bit k % 64 of word k / 64, leading coefficient included) with
// sum p_k s[n + k] = 0 for every window that fits in bits. Exact only when
// bits holds at least twice the degree.
std::vector<std::uint64_t> MinimalPolynomial(const std::vector<std::uint8_t>& bits, int& degree);

// The characteristic polynomial of the MT19937-64 word recurrence, degree
// 19937, in 312 words laid out as above. Takes well under a second.
std::vector<std::uint64_t> ComputeMt64CharPoly();

} // namespace mt64charpoly
