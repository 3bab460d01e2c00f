// Time of one MT19937-64 jump-ahead for short, middle and the longest
// distances, and of the two halves of a jump built once and taken many
// times (Mt64Jump: Set, then Apply per stretch), on each kernel path. A
// jump's cost depends on the bit length of the distance and on the
// polynomial it gives, not on the state, so each iteration starts from the
// same seeded state.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/char_kernels.h"
#include "engine/mt64_jump.h"

namespace {

struct Start {
    std::uint64_t words[kMt64StateWords];
    Start() {
        // The reference single-word seeding with 5489.
        words[0] = 5489;
        for (int i = 1; i < kMt64StateWords; ++i)
            words[i] =
                6364136223846793005ULL * (words[i - 1] ^ (words[i - 1] >> 62)) + std::uint64_t(i);
    }
};

void BM_Jump(benchmark::State& state) {
    const Start start;
    const std::uint64_t draws = std::uint64_t(state.range(0));
    std::uint64_t words[kMt64StateWords];
    for (auto _ : state) {
        std::memcpy(words, start.words, sizeof words);
        int index = kMt64StateWords;
        if (!JumpAhead(words, index, draws))
            state.SkipWithError("jump refused");
        benchmark::DoNotOptimize(words);
    }
}
BENCHMARK(BM_Jump)
    ->Arg(std::int64_t(1) << 20)
    ->Arg(std::int64_t(1) << 40)
    ->Arg(INT64_MAX) // 2^63 - 1
    ->Unit(benchmark::kMillisecond);

// The jump sizes a run builds: 100,000 blocks (31.2 million draws, about one
// stretch of a making thread) and 15 times that (past the stretches of 15
// other threads).
constexpr std::int64_t kStretchBlocks = 100000;

bool UsePath(benchmark::State& state, std::int64_t path) {
    if (ForceCharKernelPath(CharKernelPath(path))) {
        state.SetLabel(CharKernelPathName(CharKernelPath(path)));
        return true;
    }
    state.SkipWithError("path not available here");
    return false;
}

void PathArgs(benchmark::internal::Benchmark* b, std::initializer_list<std::int64_t> blocks) {
    for (const CharKernelPath path :
         {CharKernelPath::Portable, CharKernelPath::Avx2, CharKernelPath::Avx512})
        for (const std::int64_t n : blocks)
            b->Args({std::int64_t(path), n});
}

void BM_JumpSet(benchmark::State& state) {
    if (!UsePath(state, state.range(0)))
        return;
    Mt64Jump jump;
    for (auto _ : state) {
        jump.Set(std::uint64_t(state.range(1)));
        benchmark::DoNotOptimize(jump);
    }
    ResetCharKernelPath();
}
BENCHMARK(BM_JumpSet)
    ->Apply([](benchmark::internal::Benchmark* b) {
        PathArgs(b, {kStretchBlocks, 15 * kStretchBlocks});
    })
    ->Unit(benchmark::kMicrosecond);

void BM_JumpApply(benchmark::State& state) {
    if (!UsePath(state, state.range(0)))
        return;
    const Mt64Jump jump(std::uint64_t(state.range(1)));
    const Start start;
    std::uint64_t words[kMt64StateWords];
    std::memcpy(words, start.words, sizeof words);
    int index = 1;
    for (auto _ : state) {
        // Each jump from where the last one left: a state inside a block,
        // as a making thread's is.
        if (!jump.Apply(words, index))
            state.SkipWithError("jump refused");
        benchmark::DoNotOptimize(words);
    }
    ResetCharKernelPath();
}
BENCHMARK(BM_JumpApply)
    ->Apply([](benchmark::internal::Benchmark* b) { PathArgs(b, {kStretchBlocks}); })
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The first jump also builds the reduction table; report it apart.
    const Start start;
    std::uint64_t words[kMt64StateWords];
    std::memcpy(words, start.words, sizeof words);
    int index = kMt64StateWords;
    const auto begin = std::chrono::steady_clock::now();
    if (!JumpAhead(words, index, INT64_MAX))
        return 1;
    const std::chrono::duration<double, std::milli> first =
        std::chrono::steady_clock::now() - begin;
    std::printf("first jump of 2^63 - 1 draws, table included: %.2f ms\n", first.count());

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
