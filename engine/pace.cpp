// The schedule is kept as a start and the bytes counted since, not as a
// sum of short waits: rounding and late wake-ups then do not add up, and a
// piece starts at start + bytes before it / rate. Only when the output
// fell further behind than kCatchUp (the bytes were not there to write)
// does the start move, so that the time lost is not made up in a burst.
#include "engine/pace.h"

#include <algorithm>
#include <thread>

namespace {

class SteadyTimer final : public Pace::Timer {
public:
    Pace::Clock::time_point Now() override { return Pace::Clock::now(); }
    void SleepUntil(Pace::Clock::time_point when) override { std::this_thread::sleep_until(when); }
};

SteadyTimer g_steadyTimer;

} // namespace

Pace::Pace(std::int64_t bytesPerSecond, Timer* timer, const std::atomic<std::int32_t>* stop)
    : m_rate(std::max<std::int64_t>(1, bytesPerSecond)),
      m_piece(std::clamp<std::int64_t>(m_rate / 200, 1, kLargestPiece)),
      m_timer(timer ? timer : &g_steadyTimer), m_stop(stop) {}

void Pace::Wait(std::int64_t count) {
    if (m_stop && m_stop->load(std::memory_order_relaxed) != 0)
        return;
    const Clock::time_point now = m_timer->Now();
    if (!m_started) {
        m_started = true;
        m_anchor = now;
        m_sent = 0;
    }
    const auto due = m_anchor + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(double(m_sent) / double(m_rate)));
    if (now < due) {
        m_timer->SleepUntil(due);
    } else if (now - due > kCatchUp) {
        m_anchor = now - kCatchUp;
        m_sent = 0;
    }
    m_sent += count;
}
