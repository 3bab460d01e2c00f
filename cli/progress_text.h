// The texts morvane-cli shows about a run: the progress line redrawn on a
// terminal and the numbers in its messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "0:07", "12:34", "1:02:03": whole seconds, rounded down; "--:--" for a
// time that is not known (negative, or beyond 99 hours).
std::string FormatDuration(double seconds);

// Decimal megabytes per second with one decimal, "245.3 MB/s"; "--.- MB/s"
// before any time has passed.
std::string FormatRate(std::int64_t bytes, double seconds);

// A byte count in decimal units as a person reads it at a glance: "0 B",
// "999 B", "1.5 kB", "8.0 GB", "256 MB", "12.5 TB"; one decimal below 100
// of a unit, none from 100, and the next unit from 999.5 on.
std::string FormatBytes(std::int64_t bytes);

// The rate of a task over its last few seconds, from the bytes done at
// moments since its start: a rate that changes shows within seconds,
// rather than being averaged away over the whole run.
class RecentRate {
public:
    explicit RecentRate(double windowSeconds = 5.0);
    // bytes done at seconds since the start; the start itself is 0 at 0.
    void Add(double seconds, std::int64_t bytes);
    // Bytes per second from the oldest moment kept (the last one before
    // the window, or the start) to the newest; negative while no time has
    // passed.
    double BytesPerSecond() const;

private:
    struct Sample {
        double seconds;
        std::int64_t bytes;
    };
    double m_window;
    // Oldest first; the first is the last sample at or before the window.
    std::vector<Sample> m_samples{{0.0, 0}};
};

// One progress line for done of total bytes at a rate in bytes per second
// (negative: not known yet): a bar, the percent, the sizes, the rate and
// the time left at that rate, e.g.
// "[########............]  42%  420 MB of 1.0 GB  210 MB/s  ETA 0:02".
// done is clamped to [0, total]; a total of 0 shows as complete.
// With columns > 0 the line is shorter than columns, so that a terminal
// that wide never wraps it: the bar narrows from 20 cells to 10, then the
// sizes go, then the rate, then the bar; the percent and the time left
// stay longest (" 42%  ETA 0:02", then " 42%"), and in fewer than 5 columns
// nothing is shown. At 60 columns the bar, percent, rate and time left
// always fit.
std::string FormatProgressLine(std::int64_t done, std::int64_t total, double rate, int columns = 0);

// The same figures without the bar, the bytes exact, for a log rather
// than a terminal: " 42%  420,000,000 bytes  210.0 MB/s  ETA 0:02".
std::string FormatProgressReport(std::int64_t done, std::int64_t total, double rate);
// A log gets such a report at the first progress step this many seconds
// or more after the start or the last report: often enough to see a run
// move, seldom enough that a long run's log stays short.
constexpr int kProgressReportSeconds = 5;
