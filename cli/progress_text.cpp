// Progress is measured in bytes rather than in the run's percent steps,
// because bytes are what the rate and the time left are made of, and a
// large file's one percent can take seconds to write.
#include "cli/progress_text.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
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

std::string FormatBytes(std::int64_t bytes) {
    static const char* const kUnits[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 0)
        bytes = 0;
    if (bytes < 1000)
        return std::to_string(bytes) + " B";
    double value = double(bytes);
    std::size_t unit = 0;
    while (value >= 999.5 && unit + 1 < std::size(kUnits)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 99.95 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
    return text;
}

RecentRate::RecentRate(double windowSeconds) : m_window(windowSeconds) {}

void RecentRate::Add(double seconds, std::int64_t bytes) {
    m_samples.push_back({seconds, bytes});
    // Keep one sample at or before the window's start, as its base.
    std::size_t drop = 0;
    while (drop + 1 < m_samples.size() && m_samples[drop + 1].seconds <= seconds - m_window)
        ++drop;
    m_samples.erase(m_samples.begin(), m_samples.begin() + std::ptrdiff_t(drop));
}

double RecentRate::BytesPerSecond() const {
    const Sample& oldest = m_samples.front();
    const Sample& newest = m_samples.back();
    const double span = newest.seconds - oldest.seconds;
    if (!(span > 0))
        return -1;
    return double(newest.bytes - oldest.bytes) / span;
}

namespace {

struct ProgressFigures {
    std::int64_t done;
    int percent;
    int filled; // of 1000ths, for a bar of any width
    std::string eta;
};

ProgressFigures FiguresOf(std::int64_t done, std::int64_t total, double rate) {
    if (done < 0)
        done = 0;
    if (done > total)
        done = total;
    const double share = total > 0 ? double(done) / double(total) : 1.0;
    ProgressFigures figures;
    figures.done = done;
    figures.percent = done == total ? 100 : int(share * 100);
    figures.filled = done == total ? 1000 : int(share * 1000);
    // The time left is only guessed once something has been written.
    figures.eta = "--:--";
    if (done == total)
        figures.eta = "0:00";
    else if (done > 0 && rate > 0)
        figures.eta = FormatDuration(double(total - done) / rate);
    return figures;
}

std::string PercentText(int percent) {
    char text[8];
    std::snprintf(text, sizeof text, "%3d%%", percent);
    return text;
}

std::string Bar(int filledThousandths, int cells) {
    const int filled = filledThousandths == 1000 ? cells : filledThousandths * cells / 1000;
    std::string bar = "[";
    bar.append(std::size_t(filled), '#');
    bar.append(std::size_t(cells - filled), '.');
    return bar + "]";
}

std::string Joined(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields)
        line += (line.empty() ? "" : "  ") + field;
    return line;
}

} // namespace

std::string FormatProgressLine(std::int64_t done, std::int64_t total, double rate, int columns) {
    constexpr int kWidestBar = 20;
    constexpr int kNarrowestBar = 10;
    const ProgressFigures figures = FiguresOf(done, total, rate);
    const std::string percent = PercentText(figures.percent);
    const std::string sizes = FormatBytes(figures.done) + " of " + FormatBytes(total);
    const std::string rateText = rate >= 0 ? FormatBytes(std::int64_t(rate)) + "/s" : "-- B/s";
    const std::string eta = "ETA " + figures.eta;
    // The last column stays free: a line that fills it leaves some
    // terminals at the start of the next line.
    const int room = columns > 0 ? columns - 1 : 1 << 20;

    // With the bar, as many of the fields as leave it at least its
    // narrowest width, the sizes going first and then the rate.
    const std::vector<std::string> withBar[] = {
        {percent, sizes, rateText, eta},
        {percent, rateText, eta},
        {percent, eta},
    };
    for (const auto& fields : withBar) {
        const std::string rest = Joined(fields);
        const int cells = std::min(kWidestBar, room - int(rest.size()) - 3);
        if (cells >= kNarrowestBar)
            return Bar(figures.filled, cells) + " " + rest;
    }
    for (const std::string& line : {percent + "  " + eta, percent})
        if (int(line.size()) <= room)
            return line;
    return "";
}

std::string FormatProgressReport(std::int64_t done, std::int64_t total, double rate) {
    const ProgressFigures figures = FiguresOf(done, total, rate);
    char rateText[32] = "--.- MB/s";
    if (rate >= 0)
        std::snprintf(rateText, sizeof rateText, "%.1f MB/s", rate / 1e6);
    return PercentText(figures.percent) + "  " + DigitGroups(figures.done) + " bytes  " + rateText +
           "  ETA " + figures.eta;
}
