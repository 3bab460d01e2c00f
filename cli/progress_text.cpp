// Progress is measured in bytes rather than in the run's percent steps,
// because bytes are what the rate and the time left are made of, and a
// large file's one percent can take seconds to write.
#include "cli/progress_text.h"

#include <cstdio>
#include <vector>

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

namespace {

// The fields of a progress line, left to right: the bar, the percent, the
// bytes, the rate and the time left.
std::vector<std::string> ProgressFields(std::int64_t done, std::int64_t total, double seconds) {
    if (done < 0)
        done = 0;
    if (done > total)
        done = total;
    const double share = total > 0 ? double(done) / double(total) : 1.0;
    constexpr int kCells = 20;
    const int filled = done == total ? kCells : int(share * kCells);
    std::string bar = "[";
    bar.append(std::size_t(filled), '#');
    bar.append(std::size_t(kCells - filled), '.');
    bar += "]";
    const int percent = done == total ? 100 : int(share * 100);
    char percentText[8];
    std::snprintf(percentText, sizeof percentText, "%3d%%", percent);

    // The time left is only guessed once something has been written.
    std::string eta = "--:--";
    if (done == total)
        eta = "0:00";
    else if (done > 0 && seconds > 0)
        eta = FormatDuration(seconds * double(total - done) / double(done));

    return {bar, percentText, DigitGroups(done) + " bytes", FormatRate(done, seconds),
            "ETA " + eta};
}

} // namespace

std::string FormatProgressLine(std::int64_t done, std::int64_t total, double seconds, int columns) {
    const std::vector<std::string> fields = ProgressFields(done, total, seconds);
    // The last column stays free: a line that fills it leaves some
    // terminals at the start of the next line.
    const std::size_t room = columns > 0 ? std::size_t(columns - 1) : std::string::npos;
    std::string line = fields[0] + " " + fields[1];
    if (line.size() > room)
        return fields[1].size() <= room ? fields[1] : std::string();
    for (std::size_t i = 2; i < fields.size(); ++i) {
        if (line.size() + 2 + fields[i].size() > room)
            break;
        line += "  " + fields[i];
    }
    return line;
}

std::string FormatProgressReport(std::int64_t done, std::int64_t total, double seconds) {
    const std::vector<std::string> fields = ProgressFields(done, total, seconds);
    return fields[1] + "  " + fields[2] + "  " + fields[3] + "  " + fields[4];
}
