// Time of one MT19937-64 jump-ahead for short, middle and the longest
// distances. A jump's cost depends on the bit length of the distance and
// on the polynomial it gives, not on the state, so each iteration starts
// from the same seeded state.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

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
