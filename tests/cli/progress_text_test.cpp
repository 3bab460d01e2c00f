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

TEST(ProgressText, ByteCountsInUnits) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {-1, "0 B"},
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1.0 kB"},
        {1500, "1.5 kB"},
        {99949, "99.9 kB"},
        {99950, "100 kB"},
        {256000000, "256 MB"},
        {999499999, "999 MB"},
        {999500000, "1.0 GB"},
        {8000000000, "8.0 GB"},
        {10000000000, "10.0 GB"},
        {12500000000000, "12.5 TB"},
        {9223372036854775807, "9.2 EB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatBytes(bytes), text) << bytes;
}

// The rate of the last seconds: a run that slows down shows it, and the
// time left follows, where the average since the start would lag behind.
TEST(ProgressText, RateOverTheLastSeconds) {
    RecentRate rate(5.0);
    EXPECT_LT(rate.BytesPerSecond(), 0);
    // 800 MB/s for ten seconds, then 400 MB/s.
    for (int s = 1; s <= 10; ++s)
        rate.Add(s, std::int64_t(s) * 800000000);
    EXPECT_DOUBLE_EQ(rate.BytesPerSecond(), 800e6);
    for (int s = 11; s <= 16; ++s)
        rate.Add(s, 8000000000 + std::int64_t(s - 10) * 400000000);
    EXPECT_DOUBLE_EQ(rate.BytesPerSecond(), 400e6);
    // Within the first seconds the start is the base.
    RecentRate early(5.0);
    early.Add(0.5, 100000000);
    EXPECT_DOUBLE_EQ(early.BytesPerSecond(), 200e6);
    // Steps closer together than the window keep its full span.
    RecentRate steps(5.0);
    for (int tenth = 1; tenth <= 100; ++tenth)
        steps.Add(tenth / 10.0, tenth < 50 ? std::int64_t(tenth) * 100000000
                                           : 4900000000 + std::int64_t(tenth - 49) * 10000000);
    EXPECT_NEAR(steps.BytesPerSecond(), 100e6, 1e6);
}

TEST(ProgressText, Lines) {
    struct Case {
        std::int64_t done;
        std::int64_t total;
        double rate;
        const char* line;
    };
    const Case cases[] = {
        {0, 1000000, -1, "[....................]   0%  0 B of 1.0 MB  -- B/s  ETA --:--"},
        {420000000, 1000000000, 210e6,
         "[########............]  42%  420 MB of 1.0 GB  210 MB/s  ETA 0:02"},
        {8000000000, 10000000000, 385e6,
         "[################....]  80%  8.0 GB of 10.0 GB  385 MB/s  ETA 0:05"},
        {1000000000, 1000000000, 250e6,
         "[####################] 100%  1.0 GB of 1.0 GB  250 MB/s  ETA 0:00"},
        // Out-of-range counts are clamped rather than drawn past the bar.
        {2000, 1000, 1.0, "[####################] 100%  1.0 kB of 1.0 kB  1 B/s  ETA 0:00"},
        {-5, 1000, 1.0, "[....................]   0%  0 B of 1.0 kB  1 B/s  ETA --:--"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatProgressLine(c.done, c.total, c.rate), c.line) << c.done;
}

// A terminal of a given width never wraps the line: the bar narrows, then
// the sizes go, then the rate, then the bar; the time left stays.
TEST(ProgressText, LinesFitTheTerminal) {
    const std::int64_t done = 420000000;
    const std::int64_t total = 1000000000;
    const double rate = 210e6;
    struct Case {
        int columns;
        const char* line;
    };
    const Case cases[] = {
        {0, "[########............]  42%  420 MB of 1.0 GB  210 MB/s  ETA 0:02"},
        {120, "[########............]  42%  420 MB of 1.0 GB  210 MB/s  ETA 0:02"},
        {66, "[########............]  42%  420 MB of 1.0 GB  210 MB/s  ETA 0:02"},
        {65, "[#######............]  42%  420 MB of 1.0 GB  210 MB/s  ETA 0:02"},
        {60, "[#####.........]  42%  420 MB of 1.0 GB  210 MB/s  ETA 0:02"},
        {56, "[####......]  42%  420 MB of 1.0 GB  210 MB/s  ETA 0:02"},
        {55, "[########............]  42%  210 MB/s  ETA 0:02"},
        {38, "[####......]  42%  210 MB/s  ETA 0:02"},
        {37, "[#######............]  42%  ETA 0:02"},
        {28, "[####......]  42%  ETA 0:02"},
        {27, " 42%  ETA 0:02"},
        {15, " 42%  ETA 0:02"},
        {14, " 42%"},
        {5, " 42%"},
        {4, ""},
        {1, ""},
    };
    for (const Case& c : cases) {
        const std::string line = FormatProgressLine(done, total, rate, c.columns);
        EXPECT_EQ(line, c.line) << c.columns;
        if (c.columns > 0) {
            EXPECT_LT(line.size(), std::size_t(c.columns));
        }
    }
    // At 60 columns the bar, percent, rate and time left fit whatever the
    // figures, up to the largest file.
    const std::int64_t largest = 9223372036854775807;
    for (const double r : {-1.0, 1.0, 999.4e6, 1.5e12})
        for (const std::int64_t d : {std::int64_t(0), largest / 3, largest - 1}) {
            const std::string line = FormatProgressLine(d, largest, r, 60);
            EXPECT_LT(line.size(), 60u) << line;
            EXPECT_EQ(line.front(), '[') << line;
            EXPECT_NE(line.find("/s  ETA "), std::string::npos) << line;
        }
}

TEST(ProgressText, ReportsForALogHaveNoBar) {
    EXPECT_EQ(FormatProgressReport(420000000, 1000000000, 210e6),
              " 42%  420,000,000 bytes  210.0 MB/s  ETA 0:02");
    EXPECT_EQ(FormatProgressReport(0, 1000, -1), "  0%  0 bytes  --.- MB/s  ETA --:--");
}

} // namespace
