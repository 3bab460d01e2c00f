// A set rate of output: the writes of a run are cut into pieces and each
// piece waits for its moment, so that a reader at the other end of a pipe
// or a socket gets the bytes at the rate asked for, not in bursts of a
// staging block. Internal to the run, and to its writer's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/core/thread.h"

class Pace {
public:
    using Clock = std::chrono::steady_clock;

    // Where the pace reads the time and waits. The default is the steady
    // clock and the standard library's sleep; a test gives a clock of its
    // own.
    class Timer {
    public:
        virtual ~Timer() = default;
        virtual Clock::time_point Now() = 0;
        virtual void SleepUntil(Clock::time_point when) = 0;
    };

    // The largest piece whatever the rate, as a pipe takes it.
    static constexpr std::int64_t kLargestPiece = 1000000;
    // How far behind its schedule the output may fall and still catch up:
    // a wait that ended a little late is made up, a stretch with nothing
    // to write is not (that would be a burst above the rate).
    static constexpr std::chrono::milliseconds kCatchUp{5};

    // bytesPerSecond > 0; timer null: the steady clock. Once stop (when
    // given) is nonzero nothing waits any more: a stopped run writes out
    // what it staged at once rather than at the rate.
    explicit Pace(std::int64_t bytesPerSecond, Timer* timer = nullptr,
                  const std::atomic<std::int32_t>* stop = nullptr);

    // The most bytes one write may take: a two-hundredth of a second's
    // bytes (so that a second holds the rate within half a percent), at
    // least 1 and at most kLargestPiece.
    std::int64_t PieceBytes() const { return m_piece; }

    // Waits until the next count bytes (at most PieceBytes()) may go, and
    // counts them as gone. The first call sets the schedule's start.
    void Wait(std::int64_t count);

private:
    std::int64_t m_rate;
    std::int64_t m_piece;
    Timer* m_timer;
    const std::atomic<std::int32_t>* m_stop;
    bool m_started = false;
    Clock::time_point m_anchor; // the schedule's start
    std::int64_t m_sent = 0;    // bytes counted since the anchor
    // Waits of a few milliseconds must end near their time.
    platform::FineSleeps m_fineSleeps;
};
