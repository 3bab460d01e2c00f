// The progress line and its parts.
#include <gtest/gtest.h>

#include "cli/progress_text.h"

namespace {

TEST(ProgressText, Durations) {
    EXPECT_EQ(FormatDuration(0), "0:00");
    EXPECT_EQ(FormatDuration(7.9), "0:07");
    EXPECT_EQ(FormatDuration(754), "12:34");
    EXPECT_EQ(FormatDuration(3723), "1:02:03");
    EXPECT_EQ(FormatDuration(-1), "--:--");
    EXPECT_EQ(FormatDuration(100.0 * 3600), "--:--");
}

TEST(ProgressText, Rates) {
    EXPECT_EQ(FormatRate(245300000, 1.0), "245.3 MB/s");
    EXPECT_EQ(FormatRate(1000000, 4.0), "0.2 MB/s");
    EXPECT_EQ(FormatRate(1000, 0.0), "--.- MB/s");
}

TEST(ProgressText, Lines) {
    struct Case {
        std::int64_t done;
        std::int64_t total;
        double seconds;
        const char* line;
    };
    const Case cases[] = {
        {0, 1000000, 0.0, "[....................]   0%  0 bytes  --.- MB/s  ETA --:--"},
        {420000000, 1000000000, 2.0,
         "[########............]  42%  420,000,000 bytes  210.0 MB/s  ETA 0:02"},
        {999999999, 1000000000, 4.0,
         "[###################.]  99%  999,999,999 bytes  250.0 MB/s  ETA 0:00"},
        {1000000000, 1000000000, 4.0,
         "[####################] 100%  1,000,000,000 bytes  250.0 MB/s  ETA 0:00"},
        // Out-of-range counts are clamped rather than drawn past the bar.
        {2000, 1000, 1.0, "[####################] 100%  1,000 bytes  0.0 MB/s  ETA 0:00"},
        {-5, 1000, 1.0, "[....................]   0%  0 bytes  0.0 MB/s  ETA --:--"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatProgressLine(c.done, c.total, c.seconds), c.line) << c.done;
    EXPECT_LE(FormatProgressLine(999999999999999, 999999999999999 + 1, 3600.0 * 12).size(), 80u);
}

// A terminal of a given width never wraps the line: fields go from the
// right, and the percent outlasts the bar.
TEST(ProgressText, LinesFitTheTerminal) {
    const std::int64_t done = 420000000;
    const std::int64_t total = 1000000000;
    const double seconds = 2.0;
    struct Case {
        int columns;
        const char* line;
    };
    const Case cases[] = {
        {0, "[########............]  42%  420,000,000 bytes  210.0 MB/s  ETA 0:02"},
        {120, "[########............]  42%  420,000,000 bytes  210.0 MB/s  ETA 0:02"},
        {69, "[########............]  42%  420,000,000 bytes  210.0 MB/s  ETA 0:02"},
        {68, "[########............]  42%  420,000,000 bytes  210.0 MB/s"},
        {59, "[########............]  42%  420,000,000 bytes  210.0 MB/s"},
        {58, "[########............]  42%  420,000,000 bytes"},
        {47, "[########............]  42%  420,000,000 bytes"},
        {46, "[########............]  42%"},
        {40, "[########............]  42%"},
        {28, "[########............]  42%"},
        {27, " 42%"},
        {5, " 42%"},
        {4, ""},
        {1, ""},
    };
    for (const Case& c : cases) {
        const std::string line = FormatProgressLine(done, total, seconds, c.columns);
        EXPECT_EQ(line, c.line) << c.columns;
        if (c.columns > 0) {
            EXPECT_LT(line.size(), std::size_t(c.columns));
        }
    }
}

TEST(ProgressText, ReportsForALogHaveNoBar) {
    EXPECT_EQ(FormatProgressReport(420000000, 1000000000, 2.0),
              " 42%  420,000,000 bytes  210.0 MB/s  ETA 0:02");
    EXPECT_EQ(FormatProgressReport(0, 1000, 0.0), "  0%  0 bytes  --.- MB/s  ETA --:--");
}

} // namespace
