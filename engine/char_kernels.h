// Mapping kernels: turn stretches of untempered MT19937-64 state words into
// data characters, one word per character, with explicit vector code for
// the instruction sets that have it and a portable path for the rest; and
// the generator's regeneration of its state and the long loops of its
// jump-ahead (engine/mt64_jump_impl.h) on the same paths, so that forcing a
// path forces all of them.
//
// Every path gives exactly "0123456789"[temper(w) % 10] and
// "A..Za..z"[temper(w) % 52] for each word w, so the files do not depend on
// the CPU they are made on. The path is chosen once, at the first call, from
// what the CPU offers; tests and sanitizer runs can force any path.
#pragma once

#include <cstddef>
#include <cstdint>

enum class CharKernelPath {
    Portable, // plain C++, every build and every CPU
    Avx2,     // x86-64 with AVX2
    Avx512,   // x86-64 with AVX-512 F and BW
};

// Whether this build contains path and this CPU can run it. Portable is
// always available; the x86 paths only in builds with runtime dispatch on
// x86-64.
bool CharKernelPathAvailable(CharKernelPath path);

// Makes path the one every later kernel call uses and returns true; returns
// false and changes nothing when path is not available. Not meant to be
// called while another thread is inside a kernel call of its own.
[[nodiscard]] bool ForceCharKernelPath(CharKernelPath path);

// Returns to the best available path (AVX-512, else AVX2, else portable).
void ResetCharKernelPath();

// The path the kernels use now (choosing it first if no call has yet).
CharKernelPath ActiveCharKernelPath();

// A short name for reports: "portable", "avx2" or "avx512".
const char* CharKernelPathName(CharKernelPath path);

// The kernels. words[0..n) are state words as the generator holds them,
// before tempering; out[0..n) receives one character per word and nothing
// beyond out[n - 1] is written. The two ranges must not overlap. n may
// be 0, and neither pointer needs any alignment.

// out[k] = "0123456789"[temper(words[k]) % 10].
void DigitsFromWords(const std::uint64_t* words, std::size_t n, char* out);

// out[k] = "A..Za..z"[temper(words[k]) % 52].
void LettersFromWords(const std::uint64_t* words, std::size_t n, char* out);

// A letter where k + firstOdd is odd, a digit where it is even: the TEXT
// record pattern, where firstOdd is 1 when out[0] falls on an odd record
// position. Only the low bit of firstOdd counts.
void AlternatingFromWords(const std::uint64_t* words, std::size_t n, char* out, unsigned firstOdd);

// Fields of fieldLength characters, letters and digits by turns: the
// pattern repeats every 2 * fieldLength characters, whose first fieldLength
// take letters and the rest digits. phase (0 <= phase < 2 * fieldLength) is
// where out[0] falls in that cycle, so a CSV record whose first field is
// odd-numbered (letters) starts at phase 0 and one starting at an even
// field at phase fieldLength. Returns the phase of the character after
// out[n - 1], to be passed to the next call of the same record.
// Requires 1 <= fieldLength <= 2^30.
std::uint32_t FieldsFromWords(const std::uint64_t* words, std::size_t n, char* out,
                              std::uint32_t fieldLength, std::uint32_t phase);

// CSV fields of 8 characters laid out each with its separator after it:
// from[0..8 * fields) to out[0..9 * fields), field f at out + 9 f and
// separator at out + 9 f + 8. Nothing beyond out[9 * fields - 1] is
// written; the two ranges must not overlap.
void SeparateFieldsOfEight(const char* from, std::size_t fields, char* out, char separator);

// The MT19937-64 regeneration of state[0..312) in place: every word
// replaced as the reference's one pass does it, which is the same on every
// path.
void RegenerateWords(std::uint64_t* state);
