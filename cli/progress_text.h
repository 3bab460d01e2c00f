// The texts morvane-cli shows about a run: the progress line redrawn on a
// terminal and the numbers in its messages.
#pragma once

#include <cstdint>
#include <string>

// "0:07", "12:34", "1:02:03": whole seconds, rounded down; "--:--" for a
// time that is not known (negative, or beyond 99 hours).
std::string FormatDuration(double seconds);

// Decimal megabytes per second with one decimal, "245.3 MB/s"; "--.- MB/s"
// before any time has passed.
std::string FormatRate(std::int64_t bytes, double seconds);

// One progress line (within 80 columns below a petabyte) for done of total bytes after
// seconds: a 20-cell bar, the percent, the bytes done, the rate and the
// time left at that rate, e.g.
// "[########............]  42%  121,380,000 bytes  245.3 MB/s  ETA 0:07".
// done is clamped to [0, total]; a total of 0 shows as complete.
// With columns > 0 the line is shorter than columns, so that a terminal
// that wide never wraps it: fields are dropped from the right, and when
// the bar alone is too wide the percent stands without it (" 42%"), or
// nothing at all in fewer than 5 columns.
std::string FormatProgressLine(std::int64_t done, std::int64_t total, double seconds,
                               int columns = 0);

// The same figures without the bar, for a log rather than a terminal:
// " 42%  121,380,000 bytes  245.3 MB/s  ETA 0:07".
std::string FormatProgressReport(std::int64_t done, std::int64_t total, double seconds);
