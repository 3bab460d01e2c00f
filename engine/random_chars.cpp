// The program's one generator and the clock key. The generator itself is
// the Mt19937_64 class; these functions are the fixed calls the runs make
// on the process-wide instance, which only the worker of the one active
// run uses.
#include "engine/random_chars.h"

#include <atomic>

#include "engine/mt19937_64.h"
#include "platform/core/crt.h"

namespace {

// Never seeded at program start, as the class starts.
Mt19937_64 g_generator;

std::atomic<ClockFunction> g_clock{nullptr};

} // namespace

Mt19937_64& RandomGenerator() {
    return g_generator;
}

void SeedRandom(const std::uint64_t key[4]) {
    g_generator.seed(key, 4);
}

std::uint64_t NextRandom64() {
    return g_generator();
}

void DiscardRandom(std::uint64_t draws) {
    g_generator.discard(draws);
}

char RandomChar(CharMode mode, std::int64_t position) {
    return g_generator.Char(mode, position);
}

void FillRandomChars(char* out, std::int64_t count, CharMode mode, std::int64_t position) {
    g_generator.FillChars(out, count, mode, position);
}

void FillRandomRecord(char* out, std::int64_t count, CharMode mode) {
    g_generator.FillRecord(out, count, mode);
}

void FillRandomFields(char* out, std::int64_t fieldCount, std::int64_t fieldLength, CharMode mode,
                      std::int64_t firstField) {
    g_generator.FillFields(out, fieldCount, fieldLength, mode, firstField);
}

void BuildClockKey(std::uint64_t key[4]) {
    const ClockFunction clock = g_clock.load();
    for (int k = 0; k < 4; ++k) {
        const std::int64_t now = clock ? clock(nullptr) : _time64(nullptr);
        key[k] = std::uint64_t(std::uint32_t(now));
    }
}

void SetClockForTesting(ClockFunction clock) {
    g_clock.store(clock);
}
