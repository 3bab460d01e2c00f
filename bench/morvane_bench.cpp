// Throughput of the engine: the default TEXT job (1,000,000 records of 254
// characters) and the default CSV job (1,000,000 records of 32 fields of 8
// characters), each written to a temporary file by the real run routine,
// and the character fill alone. bytes_per_second gives MB/s.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/job.h"
#include "engine/mt19937_64.h"
#include "engine/run.h"

namespace {

std::filesystem::path TempFile(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("morvane-bench-") + std::to_string(::getpid()) + "-" + name);
}

// Takes the progress steps as a front end would, without drawing them.
class CountingProgress : public RunProgress {
public:
    void OnStep(int, int, std::int64_t) override { ++steps; }
    void OnEnd(RunOutcome, int) override {}
    int steps = 0;
};

// Runs one whole job per iteration into a temporary file; with progress,
// in the dialog's hundred steps (the groups of records are then a
// hundredth of the job each), without it as morvane-cli --quiet does.
void TimeJob(benchmark::State& state, const Job& job, bool withProgress = false) {
    CountingProgress progress;
    // With progress the mode is read per record from a setting, as the
    // dialog's radio buttons have it.
    std::atomic<CharMode> modes{job.mode};
    RunControl control;
    if (withProgress) {
        control.progress = &progress;
        control.modes = &modes;
    }
    RunTarget target;
    target.path = TempFile(job.kind == JobKind::Text ? "text" : "csv").string();
    for (auto _ : state) {
        if (Run(job, target, control).outcome != RunOutcome::Success)
            state.SkipWithError("run failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * job.FileBytes());
    std::filesystem::remove(target.path);
}

void BM_DefaultTextJob(benchmark::State& state) {
    TimeJob(state, Job{});
}
BENCHMARK(BM_DefaultTextJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_DefaultCsvJob(benchmark::State& state) {
    TimeJob(state, Job::Csv(1000000, 32, 8, CharMode::Alphanumeric));
}
BENCHMARK(BM_DefaultCsvJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_DefaultTextJobWithProgress(benchmark::State& state) {
    TimeJob(state, Job{}, true);
}
BENCHMARK(BM_DefaultTextJobWithProgress)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_DefaultCsvJobWithProgress(benchmark::State& state) {
    TimeJob(state, Job::Csv(1000000, 32, 8, CharMode::Alphanumeric), true);
}
BENCHMARK(BM_DefaultCsvJobWithProgress)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The fill alone, one TEXT record per call.
void BM_FillRecord(benchmark::State& state) {
    const auto mode = CharMode(state.range(0));
    const std::int64_t length = state.range(1);
    std::vector<char> out(static_cast<std::size_t>(length));
    Mt19937_64 generator(1234);
    for (auto _ : state) {
        generator.FillRecord(out.data(), length, mode);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * length);
}
BENCHMARK(BM_FillRecord)
    ->ArgNames({"mode", "length"})
    ->Args({3, 254})
    ->Args({1, 254})
    ->Args({2, 254});

// One default CSV record's characters: 32 fields of 8.
void BM_FillCsvRecord(benchmark::State& state) {
    std::vector<char> out(32 * 8);
    Mt19937_64 generator(1234);
    for (auto _ : state) {
        generator.FillFields(out.data(), 32, 8, CharMode::Alphanumeric, 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 32 * 8);
}
BENCHMARK(BM_FillCsvRecord);

} // namespace

BENCHMARK_MAIN();
