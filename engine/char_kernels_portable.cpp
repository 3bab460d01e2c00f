// The portable kernels: plain C++ for every build and every CPU. They keep
// the vector paths' arithmetic (no division, one table chosen by constants)
// in plain loops that a compiler can vectorise for whatever baseline it
// targets, so that every path gives the same characters by the same steps.
#include <cstring>

#include "engine/char_kernels_impl.h"
#include "engine/mt64_jump_impl.h"

namespace char_kernels {

void PortableDigits(const std::uint64_t* words, std::size_t n, char* out) {
    for (std::size_t k = 0; k < n; ++k)
        out[k] = MapWord(words[k], kDigitTable);
}

void PortableLetters(const std::uint64_t* words, std::size_t n, char* out) {
    for (std::size_t k = 0; k < n; ++k)
        out[k] = MapWord(words[k], kLetterTable);
}

void PortableAlternating(const std::uint64_t* words, std::size_t n, char* out, unsigned firstOdd) {
    for (std::size_t k = 0; k < n; ++k)
        out[k] = MapWord(words[k], ((k ^ firstOdd) & 1u) ? kLetterTable : kDigitTable);
}

std::uint32_t PortableFields(const std::uint64_t* words, std::size_t n, char* out,
                             std::uint32_t fieldLength, std::uint32_t phase) {
    // Whole runs of one table at a time: fields are usually several
    // characters long, and a run is a plain loop.
    const std::uint32_t cycle = 2 * fieldLength;
    std::size_t k = 0;
    while (k < n) {
        const bool letters = phase < fieldLength;
        const std::uint32_t runEnd = letters ? fieldLength : cycle;
        const std::size_t left = n - k;
        const std::size_t run = runEnd - phase < left ? runEnd - phase : left;
        if (letters)
            PortableLetters(words + k, run, out + k);
        else
            PortableDigits(words + k, run, out + k);
        k += run;
        phase += std::uint32_t(run);
        if (phase == cycle)
            phase = 0;
    }
    return phase;
}

void RegenerateRange(std::uint64_t* state, int first, int last) {
    for (int i = first; i < last; ++i) {
        const int next = i + 1 == kStateWords ? 0 : i + 1;
        const int far = i < kStateWords - kMiddle ? i + kMiddle : i + kMiddle - kStateWords;
        state[i] = Twist(state[i], state[next], state[far]);
    }
}

void PortableRegenerate(std::uint64_t* state) {
    mt64::Regenerate(state);
}

void PortableSeparateEights(const char* from, std::size_t fields, char* out, char separator) {
    for (std::size_t f = 0; f < fields; ++f, from += 8, out += 9) {
        std::memcpy(out, from, 8);
        out[8] = separator;
    }
}

const KernelSet kPortableKernels{PortableDigits,
                                 PortableLetters,
                                 PortableAlternating,
                                 PortableFields,
                                 PortableRegenerate,
                                 PortableSeparateEights,
                                 mt64jump::PortablePowerOfX,
                                 mt64jump::PortableApplyPolynomial};

} // namespace char_kernels
