// Progress is measured in bytes rather than in the run's percent steps,
// because bytes are what the rate and the time left are made of, and a
// large file's one percent can take seconds to write.
#include "cli/progress_text.h"

#include <cstdio>

#include "engine/digit_groups.h"

std::string FormatDuration(double seconds) {
    if (!(seconds >= 0) || seconds >= 99.0 * 3600)
        return "--:--";
    const long whole = long(seconds);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

std::string FormatRate(std::int64_t bytes, double seconds) {
    if (!(seconds > 0))
        return "--.- MB/s";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB/s", double(bytes) / seconds / 1e6);
    return text;
}

std::string FormatProgressLine(std::int64_t done, std::int64_t total, double seconds) {
    if (done < 0)
        done = 0;
    if (done > total)
        done = total;
    const double share = total > 0 ? double(done) / double(total) : 1.0;
    constexpr int kCells = 20;
    const int filled = done == total ? kCells : int(share * kCells);
    std::string bar(std::size_t(filled), '#');
    bar.append(std::size_t(kCells - filled), '.');
    const int percent = done == total ? 100 : int(share * 100);

    // The time left is only guessed once something has been written.
    std::string eta = "--:--";
    if (done == total)
        eta = "0:00";
    else if (done > 0 && seconds > 0)
        eta = FormatDuration(seconds * double(total - done) / double(done));

    char text[160];
    std::snprintf(text, sizeof text, "[%s] %3d%%  %s bytes  %s  ETA %s", bar.c_str(), percent,
                  DigitGroups(done).c_str(), FormatRate(done, seconds).c_str(), eta.c_str());
    return text;
}
