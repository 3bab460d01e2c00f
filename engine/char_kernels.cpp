// The choice of kernel path.
//
// The choice is made at the first kernel call, not when the program loads:
// a resolver that runs during loading (as GCC's function clones use) runs
// before a ThreadSanitizer runtime is ready and crashes such builds. One
// atomic pointer to a table of functions holds the choice, so forcing a
// path is a single store and a call costs one indirect jump per stretch of
// words, which is nothing next to the hundreds of characters it makes.
#include "engine/char_kernels.h"

#include <atomic>

#include "engine/char_kernels_impl.h"

#if MORVANE_X86_KERNELS && defined(_MSC_VER) && !defined(__clang__)
#include <immintrin.h>
#include <intrin.h>
#endif

namespace {

using char_kernels::KernelSet;

bool CpuRuns(CharKernelPath path) {
    if (path == CharKernelPath::Portable)
        return true;
#if MORVANE_X86_KERNELS
#if defined(__GNUC__) || defined(__clang__)
    // These checks include the operating system's support for the wider
    // registers.
    __builtin_cpu_init();
    if (path == CharKernelPath::Avx2)
        return __builtin_cpu_supports("avx2");
    if (path == CharKernelPath::Avx512)
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
    int regs[4] = {};
    __cpuid(regs, 0);
    if (regs[0] < 7)
        return false;
    __cpuid(regs, 1);
    const bool osSavesAvx = (regs[2] & (1 << 27)) && (regs[2] & (1 << 28));
    if (!osSavesAvx)
        return false;
    const unsigned long long xcr0 = _xgetbv(0);
    __cpuidex(regs, 7, 0);
    if (path == CharKernelPath::Avx2)
        return (xcr0 & 0x6) == 0x6 && (regs[1] & (1 << 5));
    if (path == CharKernelPath::Avx512)
        return (xcr0 & 0xE6) == 0xE6 && (regs[1] & (1 << 16)) && (regs[1] & (1 << 30));
#endif
#endif
    return false;
}

const KernelSet* SetOf(CharKernelPath path) {
    switch (path) {
    case CharKernelPath::Portable:
        return &char_kernels::kPortableKernels;
#if MORVANE_X86_KERNELS
    case CharKernelPath::Avx2:
        return &char_kernels::kAvx2Kernels;
    case CharKernelPath::Avx512:
        return &char_kernels::kAvx512Kernels;
#endif
    default:
        return nullptr;
    }
}

const KernelSet* Best() {
    for (const CharKernelPath path : {CharKernelPath::Avx512, CharKernelPath::Avx2}) {
        if (CharKernelPathAvailable(path))
            return SetOf(path);
    }
    return &char_kernels::kPortableKernels;
}

std::atomic<const KernelSet*> g_active{nullptr};

const KernelSet& Active() {
    const KernelSet* set = g_active.load(std::memory_order_acquire);
    if (!set) {
        // Two first calls at once would both store the same choice.
        set = Best();
        g_active.store(set, std::memory_order_release);
    }
    return *set;
}

} // namespace

const KernelSet& char_kernels::ActiveKernels() {
    return Active();
}

bool CharKernelPathAvailable(CharKernelPath path) {
    return SetOf(path) != nullptr && CpuRuns(path);
}

bool ForceCharKernelPath(CharKernelPath path) {
    if (!CharKernelPathAvailable(path))
        return false;
    g_active.store(SetOf(path), std::memory_order_release);
    return true;
}

void ResetCharKernelPath() {
    g_active.store(Best(), std::memory_order_release);
}

CharKernelPath ActiveCharKernelPath() {
    const KernelSet* set = &Active();
    for (const CharKernelPath path :
         {CharKernelPath::Avx512, CharKernelPath::Avx2, CharKernelPath::Portable}) {
        if (SetOf(path) == set)
            return path;
    }
    return CharKernelPath::Portable;
}

const char* CharKernelPathName(CharKernelPath path) {
    switch (path) {
    case CharKernelPath::Portable:
        return "portable";
    case CharKernelPath::Avx2:
        return "avx2";
    case CharKernelPath::Avx512:
        return "avx512";
    }
    return "unknown";
}

void DigitsFromWords(const std::uint64_t* words, std::size_t n, char* out) {
    Active().digits(words, n, out);
}

void LettersFromWords(const std::uint64_t* words, std::size_t n, char* out) {
    Active().letters(words, n, out);
}

void AlternatingFromWords(const std::uint64_t* words, std::size_t n, char* out, unsigned firstOdd) {
    Active().alternating(words, n, out, firstOdd);
}

std::uint32_t FieldsFromWords(const std::uint64_t* words, std::size_t n, char* out,
                              std::uint32_t fieldLength, std::uint32_t phase) {
    return Active().fields(words, n, out, fieldLength, phase);
}

void RegenerateWords(std::uint64_t* state) {
    Active().regenerate(state);
}

void SeparateFieldsOfEight(const char* from, std::size_t fields, char* out, char separator) {
    Active().separateEights(from, fields, out, separator);
}
