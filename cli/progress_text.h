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
std::string FormatProgressLine(std::int64_t done, std::int64_t total, double seconds);
