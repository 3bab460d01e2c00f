// The clock is read through an atomic pointer so that a test may swap it
// while a run on another thread is about to read it.
#include "engine/clock_key.h"

#include <atomic>

#include "platform/core/crt.h"

namespace {

std::atomic<ClockFunction> g_clock{nullptr};

} // namespace

void BuildClockKey(std::uint64_t key[4]) {
    const ClockFunction clock = g_clock.load();
    for (int k = 0; k < 4; ++k) {
        const std::int64_t now = clock ? clock(nullptr) : platform::Time64(nullptr);
        key[k] = KeyWordOfSecond(now);
    }
}

void SetClockForTesting(ClockFunction clock) {
    g_clock.store(clock);
}
