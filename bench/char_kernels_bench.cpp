// The character kernels alone, per path and per mode, on one generator
// block of 312 random state words (as the fill routines hand them over,
// already in cache), and for comparison the whole fill routines as a run
// calls them, regeneration of the state included, so that a kernel's gain
// can be weighed against the cost a run pays per character.
// "ns/char" is the time per character.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/char_kernels.h"
#include "engine/char_mode.h"
#include "engine/mt19937_64.h"

namespace {

constexpr std::size_t kBlock = 312;

enum Mode { kDigits, kLetters, kAlternating, kFields8 };
const char* const kModeNames[] = {"digits", "letters", "alternating", "fields8"};

void SetCharCounter(benchmark::State& state, std::int64_t charsPerIteration) {
    state.counters["ns/char"] = benchmark::Counter(double(charsPerIteration) * 1e-9,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_Kernel(benchmark::State& state) {
    const auto path = CharKernelPath(state.range(0));
    const auto mode = Mode(state.range(1));
    state.SetLabel(std::string(CharKernelPathName(path)) + " " + kModeNames[mode]);
    if (!ForceCharKernelPath(path)) {
        state.SkipWithError("path not available on this CPU or build");
        return;
    }
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> words(kBlock);
    for (auto& w : words)
        w = random();
    std::vector<char> out(kBlock);
    std::uint32_t phase = 0;
    for (auto _ : state) {
        switch (mode) {
        case kDigits:
            DigitsFromWords(words.data(), kBlock, out.data());
            break;
        case kLetters:
            LettersFromWords(words.data(), kBlock, out.data());
            break;
        case kAlternating:
            AlternatingFromWords(words.data(), kBlock, out.data(), 0);
            break;
        case kFields8:
            phase = FieldsFromWords(words.data(), kBlock, out.data(), 8, phase);
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetCharCounter(state, kBlock);
    ResetCharKernelPath();
}
BENCHMARK(BM_Kernel)->ArgNames({"path", "mode"})->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}});

// One regeneration of the 312 state words, per path ("ns/char" per word).
void BM_Regenerate(benchmark::State& state) {
    const auto path = CharKernelPath(state.range(0));
    state.SetLabel(CharKernelPathName(path));
    if (!ForceCharKernelPath(path)) {
        state.SkipWithError("path not available on this CPU or build");
        return;
    }
    std::mt19937_64 random(7);
    alignas(64) std::uint64_t words[kBlock];
    for (auto& w : words)
        w = random();
    for (auto _ : state) {
        RegenerateWords(words);
        benchmark::ClobberMemory();
    }
    SetCharCounter(state, kBlock);
    ResetCharKernelPath();
}
BENCHMARK(BM_Regenerate)->ArgName("path")->DenseRange(0, 2);

// The fill as a run calls it: a TEXT record of 254 characters per call, or
// one CSV record of 32 fields of 8, regeneration included.
void BM_Fill(benchmark::State& state) {
    const auto mode = Mode(state.range(0));
    state.SetLabel(kModeNames[mode]);
    const std::uint64_t key[4] = {1, 2, 3, 4};
    Mt19937_64 generator;
    generator.seed(key, 4);
    const std::int64_t length = mode == kFields8 ? 32 * 8 : 254;
    std::vector<char> out(static_cast<std::size_t>(length));
    for (auto _ : state) {
        switch (mode) {
        case kDigits:
            generator.FillRecord(out.data(), length, CharMode::Digits);
            break;
        case kLetters:
            generator.FillRecord(out.data(), length, CharMode::Letters);
            break;
        case kAlternating:
            generator.FillRecord(out.data(), length, CharMode::Alphanumeric);
            break;
        case kFields8:
            generator.FillFields(out.data(), 32, 8, CharMode::Alphanumeric, 1);
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetCharCounter(state, length);
}
BENCHMARK(BM_Fill)->ArgName("mode")->DenseRange(0, 3);

} // namespace

BENCHMARK_MAIN();
