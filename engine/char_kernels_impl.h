// What the kernel translation units share: the one-word mapping that every
// path computes (the vector paths lane by lane, the portable path and the
// vector tails word by word), its constants, and the table of functions a
// path provides to the dispatcher.
//
// The remainders avoid division. With r the tempered word, r % 10 is
// 2 * ((r >> 1) % 5) + (r & 1), and r % 52 is 4 * ((r >> 2) % 13) + (r & 3).
// h % m (h = r >> 1 or r >> 2) is then found from a small number s with the
// same remainder: the sum of h's 24-bit pieces (2^24 = 1 modulo 5 and 13),
// or in the vector paths a weighted sum of its bytes, which the byte
// instructions form in one or two steps (256^k is 1 modulo 5, and 1, 9, 3,
// 1, 9, 3, 1, 9 modulo 13 for k = 0 .. 7). Every such s is below 2^26, and
// for those s / m is (s * magic) >> 30 with magic = ceil(2^30 / m), exactly
// (the rounding error of magic is 1 / 2^30 for both moduli). The steps are
// the same for both tables; only the shift, the modulus and its magic
// number differ, so a vector lane can take either table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/char_kernels.h"
#include "engine/mt64_recurrence.h"

// Whether the x86 vector paths are built at all. The CMake option
// MORVANE_RUNTIME_DISPATCH=OFF (sanitizer builds) leaves only the portable
// path; so does any target that is not x86-64.
#if defined(MORVANE_RUNTIME_DISPATCH) && MORVANE_RUNTIME_DISPATCH &&                               \
    (defined(__x86_64__) || defined(_M_X64))
#define MORVANE_X86_KERNELS 1
#else
#define MORVANE_X86_KERNELS 0
#endif

// Per-function instruction sets, so that the rest of the program keeps the
// baseline and only a CPU that passed the check ever runs these functions.
// MSVC compiles the intrinsics without such a mark.
#if defined(__GNUC__) || defined(__clang__)
#define MORVANE_TARGET(isa) __attribute__((target(isa)))
#define MORVANE_INLINE inline __attribute__((always_inline))
#else
#define MORVANE_TARGET(isa)
#define MORVANE_INLINE __forceinline
#endif

// Loops over the eight vectors of a group whose bodies differ by vector
// (which table it takes) must be unrolled for that choice to be made when
// compiling; GCC leaves such a loop rolled unless told.
#if defined(__clang__)
#define MORVANE_UNROLL8 _Pragma("clang loop unroll_count(8)")
#elif defined(__GNUC__)
#define MORVANE_UNROLL8 _Pragma("GCC unroll 8")
#else
#define MORVANE_UNROLL8
#endif

namespace char_kernels {

// The generator's regeneration, whose vector forms live with the kernels.
inline constexpr int kStateWords = mt64::kWords;
using mt64::kLowerMask;
using mt64::kMatrixA;
using mt64::kMiddle;
using mt64::kUpperMask;
using mt64::Twist;

inline constexpr std::uint64_t kTemper1 = 0x5555555555555555ULL;
inline constexpr std::uint64_t kTemper2 = 0x71D67FFFEDA60000ULL;
inline constexpr std::uint64_t kTemper3 = 0xFFF7EEE000000000ULL;

// One table's constants, as the lanes of the vector paths hold them.
struct TableConstants {
    std::uint64_t shift; // 1 for digits (r % 2 kept apart), 2 for letters (r % 4)
    std::uint64_t magic; // ceil(2^30 / modulus)
    std::uint64_t modulus;
    std::uint64_t lowMask;     // (1 << shift) - 1
    std::uint64_t byteWeights; // 256^k modulo the modulus, byte k for k = 0 .. 7
    std::uint64_t code;        // added to the index where digits and letters mix (see CharOfCode)
};

inline constexpr TableConstants kDigitTable{1, 214748365, 5, 1, 0x0101010101010101ULL, 52};
inline constexpr TableConstants kLetterTable{2, 82595525, 13, 3, 0x0901030901030901ULL, 0};

// A vector lane's result is a code below 64, turned into a character one
// whole vector of bytes at a time: 0 .. 25 "A".."Z", 26 .. 51 "a".."z",
// 52 .. 61 "0".."9" (a digit index plus kDigitTable.code). Kernels of one
// table skip the code and add '0' or 'A' (with the step to lower case).
inline constexpr std::uint8_t kLastUpper = 25;
inline constexpr std::uint8_t kLastLetter = 51;
inline constexpr std::uint8_t kLowerStep = 'a' - 'Z' - 1;
inline constexpr std::uint8_t kDigitStep = std::uint8_t('0' - ('A' + 52 + kLowerStep));

inline std::uint64_t TemperWord(std::uint64_t x) {
    x ^= (x >> 29) & kTemper1;
    x ^= (x << 17) & kTemper2;
    x ^= (x << 37) & kTemper3;
    x ^= (x >> 43);
    return x;
}

inline char MapWord(std::uint64_t word, const TableConstants& t) {
    const std::uint64_t r = TemperWord(word);
    const std::uint64_t h = r >> t.shift;
    const auto s = std::uint32_t((h & 0xFFFFFF) + ((h >> 24) & 0xFFFFFF) + (h >> 48));
    const auto q = std::uint32_t((std::uint64_t(s) * std::uint32_t(t.magic)) >> 30);
    const std::uint32_t index = ((s - q * std::uint32_t(t.modulus)) << t.shift) +
                                (std::uint32_t(r) & std::uint32_t(t.lowMask));
    if (t.shift == kDigitTable.shift)
        return char('0' + index);
    return char('A' + index + (index > kLastUpper ? kLowerStep : 0));
}

// The functions one path provides; see char_kernels.h for what each does.
struct KernelSet {
    void (*digits)(const std::uint64_t*, std::size_t, char*);
    void (*letters)(const std::uint64_t*, std::size_t, char*);
    void (*alternating)(const std::uint64_t*, std::size_t, char*, unsigned);
    std::uint32_t (*fields)(const std::uint64_t*, std::size_t, char*, std::uint32_t, std::uint32_t);
    void (*regenerate)(std::uint64_t*);
    void (*separateEights)(const char*, std::size_t, char*, char);
    // The generator's jump-ahead: its squarings and its Horner pass
    // (engine/mt64_jump_impl.h).
    void (*powerOfX)(std::uint64_t, std::uint8_t*);
    void (*applyPolynomial)(const std::uint8_t*, std::uint64_t*);
};

// The set of the path in use, chosen at the first call: for code of other
// files that runs on the same paths (the jump-ahead).
const KernelSet& ActiveKernels();

extern const KernelSet kPortableKernels;
#if MORVANE_X86_KERNELS
extern const KernelSet kAvx2Kernels;
extern const KernelSet kAvx512Kernels;
#endif

// The portable kernels, also used by the vector paths for their last few
// words.
void PortableDigits(const std::uint64_t* words, std::size_t n, char* out);
void PortableLetters(const std::uint64_t* words, std::size_t n, char* out);
void PortableAlternating(const std::uint64_t* words, std::size_t n, char* out, unsigned firstOdd);
std::uint32_t PortableFields(const std::uint64_t* words, std::size_t n, char* out,
                             std::uint32_t fieldLength, std::uint32_t phase);
void PortableRegenerate(std::uint64_t* state);
void PortableSeparateEights(const char* from, std::size_t fields, char* out, char separator);
// Words first .. last - 1 of a regeneration, one at a time: the parts of
// the block that the vector paths leave over.
void RegenerateRange(std::uint64_t* state, int first, int last);

} // namespace char_kernels
