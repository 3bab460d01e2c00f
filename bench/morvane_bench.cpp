// Throughput of the engine: the default TEXT job (1,000,000 records of 254
// characters) and the default CSV job (1,000,000 records of 32 fields of 8
// characters), each written to a temporary file by the real run routine,
// and the character fill alone. bytes_per_second gives MB/s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/gen_settings.h"
#include "engine/random_chars.h"
#include "engine/run.h"

namespace {

std::filesystem::path TempFile(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("morvane-bench-") + std::to_string(::getpid()) + "-" + name);
}

void SetPath(const std::filesystem::path& path) {
    std::memset(RunParam.path, 0, sizeof RunParam.path);
    std::strncpy(RunParam.path, path.c_str(), sizeof RunParam.path - 1);
}

// Runs one whole job per iteration into a temporary file.
void TimeJob(benchmark::State& state, DWORD (*run)(void*), const char* name,
             std::int64_t fileBytes) {
    const auto path = TempFile(name);
    SetPath(path);
    for (auto _ : state) {
        PrepareRun();
        run(&RunParam);
        if (RunState.outcome != RunOutcome::Success)
            state.SkipWithError("run failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * fileBytes);
    std::filesystem::remove(path);
}

void BM_DefaultTextJob(benchmark::State& state) {
    GenSettings.textRecordCount = 1000000;
    GenSettings.textRecordLength = 254;
    GenSettings.textMode = CharMode::Alphanumeric;
    TimeJob(state, TextRunThread, "text", 256000000);
}
BENCHMARK(BM_DefaultTextJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_DefaultCsvJob(benchmark::State& state) {
    GenSettings.csvRecordCount = 1000000;
    GenSettings.csvFieldCount = 32;
    GenSettings.csvFieldLength = 8;
    GenSettings.csvRecordLength = 287;
    GenSettings.csvMode = CharMode::Alphanumeric;
    TimeJob(state, CsvRunThread, "csv", 289000000);
}
BENCHMARK(BM_DefaultCsvJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The fill alone, one TEXT record per call.
void BM_FillRecord(benchmark::State& state) {
    const auto mode = CharMode(state.range(0));
    const std::int64_t length = state.range(1);
    std::vector<char> out(static_cast<std::size_t>(length));
    const std::uint64_t key[4] = {1, 2, 3, 4};
    SeedRandom(key);
    for (auto _ : state) {
        FillRandomRecord(out.data(), length, mode);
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
    const std::uint64_t key[4] = {1, 2, 3, 4};
    SeedRandom(key);
    for (auto _ : state) {
        FillRandomFields(out.data(), 32, 8, CharMode::Alphanumeric, 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 32 * 8);
}
BENCHMARK(BM_FillCsvRecord);

} // namespace

BENCHMARK_MAIN();
