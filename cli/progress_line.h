// The progress line that morvane-cli redraws in place on standard error
// while it makes a file or checks one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "cli/progress_text.h"
#include "engine/run_progress.h"

namespace platform {
class RunSignals;
}

// Draws FormatProgressLine for the bytes done of total, at most a few times
// a second, kept shorter than the terminal is wide; as a run's progress
// target it draws at the run's steps, which come between two records on
// the run's thread.
class ProgressLine final : public RunProgress {
public:
    using Clock = std::chrono::steady_clock;

    // total: the bytes of the whole task; start: when it began (for the
    // rate and the time left). With signals, the width is asked again
    // after each resize of the terminal; without, once.
    ProgressLine(std::int64_t total, Clock::time_point start,
                 platform::RunSignals* signals = nullptr)
        : m_total(total), m_start(start), m_signals(signals) {}

    // Notes done bytes for the rate, and redraws unless the line was drawn
    // less than a quarter of a second ago.
    void Update(std::int64_t done);
    void OnStep(int, int, std::int64_t bytesHandedOver) override { Update(bytesHandedOver); }
    // The last line is drawn by Finish, after every run, ended early or not.
    void OnEnd(RunOutcome, int) override {}

    // The last state, then the line is left for the messages below it.
    void Finish(std::int64_t done);

private:
    void Draw(std::int64_t done, Clock::time_point now);

    std::int64_t m_total;
    Clock::time_point m_start;
    platform::RunSignals* m_signals;
    Clock::time_point m_lastDraw;
    int m_columns = 80;
    RecentRate m_rate;
    bool m_drawn = false;
    std::size_t m_lastLength = 0;
};
