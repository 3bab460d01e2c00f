// TEXT runs end to end: real files, the clock fixed at 1700000000 and the
// progress calls recorded in the order the run makes them.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/job.h"
#include "engine_test_support.h"

using namespace enginetest;

namespace {

class TextRunTest : public RunTest {
protected:
    // A mismatch is reported at this line, not the caller's, and the test goes on, so callers in a
    // loop set a SCOPED_TRACE.
    void ExpectEndedWith(RunOutcome outcome) { EXPECT_EQ(result.outcome, outcome); }

    FixedClock clock;
};

// Even positions, counted from 0, must hold a digit and odd ones a letter: "4k7" passes, "k47"
// fails at once. An empty line passes too, so callers check sizes first.
bool IsAlternating(const std::string& line) {
    for (std::size_t j = 0; j < line.size(); ++j)
        if (!std::strchr(j % 2 ? kLetters : kDigits, line[j]))
            return false;
    return true;
}

TEST_F(TextRunTest, MatchesTheGoldenFile) {
    SetText(3, 5);
    RunText(dir.File("golden.txt"));
    ExpectEndedWith(RunOutcome::Success);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(ReadFile(dir.File("golden.txt")), ReadDataFile("text_alnum_3x5.bin"));
    // 3 records of 5 characters plus "\r\n" each: 3 * 7 = 21.
    EXPECT_EQ(result.bytesHandedOver, 21);
}

TEST_F(TextRunTest, DefaultJobReachesTheFileInFiveWrites) {
    SetText(1000000, 254);
    ProgressRecorder progress(control);
    WriteLog log;
    RunText(dir.File("default.txt"));
    ExpectEndedWith(RunOutcome::Success);
    // Records are 256 bytes, so 390,625 of them fill exactly 100,000,000 bytes. The first
    // 99,999,998 stop just before the line end of record 390624, which makes up the write of 2.
    // The same happens at record 781249, and the last 218,750 records give 56,000,000.
    EXPECT_EQ(log.Counts(), (std::vector<unsigned>{99999998, 2, 99999998, 2, 56000000}));
    EXPECT_EQ(progress.events, ExpectedProgress(1000000, 256));
    // 100 steps of 10,000 records and the closing event. ASSERT, because the lines below index up
    // to 99.
    ASSERT_EQ(progress.events.size(), 101u);
    EXPECT_EQ(progress.events[0], Step(0, 1, 2560000));
    EXPECT_EQ(progress.events[99], Step(99, 100, 256000000));

    const std::string file = ReadFile(dir.File("default.txt"));
    ASSERT_EQ(file.size(), 256000000u);
    // Spot checks around both flushes and at the ends.
    for (std::size_t record : {0u, 390624u, 390625u, 781249u, 781250u, 999999u}) {
        const std::string line = file.substr(record * 256, 256);
        EXPECT_EQ(line.substr(254), "\r\n") << "record " << record;
        EXPECT_TRUE(IsAlternating(line.substr(0, 254))) << "record " << record;
    }
}

TEST_F(TextRunTest, ProgressStepsForSmallAndLargeCounts) {
    // Length 1: three bytes per record keep the large counts quick.
    for (std::int64_t count : {1, 3, 7, 99, 100, 150, 250, 1000000, 1000001}) {
        SCOPED_TRACE(count);
        SetText(count, 1);
        // A fresh recorder for each count keeps the events of earlier runs out of the comparison.
        ProgressRecorder progress(control);
        RunText(dir.File("progress.txt"));
        ExpectEndedWith(RunOutcome::Success);
        EXPECT_EQ(progress.events, ExpectedProgress(count, 3));
        EXPECT_EQ(std::filesystem::file_size(dir.File("progress.txt")), std::uintmax_t(count) * 3);
    }
}

TEST_F(TextRunTest, ProgressLandmarks) {
    struct Case {
        std::int64_t count;
        std::size_t steps;
        ProgressEvent last;
    };
    // The step is count / 100 rounded down, but at least one record: 150 gives 150 steps of 1, 250
    // gives 125 steps of 2, and 1000001 gives 100 steps of 10,000 with one record left over that
    // gets no step.
    const Case cases[] = {
        {150, 150, Step(149, 150, 450)},
        {250, 125, Step(124, 125, 750)},
        {1000001, 100, Step(99, 100, 3000000)}, // the file has 3,000,003
        {3, 3, Step(66, 100, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        SetText(c.count, 1);
        ProgressRecorder progress(control);
        RunText(dir.File("progress.txt"));
        ASSERT_EQ(progress.events.size(), c.steps + 1);
        EXPECT_EQ(progress.events[0].bar, 0);
        EXPECT_EQ(progress.events[c.steps - 1], c.last);
        EXPECT_EQ(progress.events[c.steps], End());
    }
}

TEST_F(TextRunTest, CharactersFollowTheModeAndPosition) {
    struct Case {
        CharMode mode;
        std::int64_t length;
    };
    const Case cases[] = {{CharMode::Alphanumeric, 1}, {CharMode::Alphanumeric, 2},
                          {CharMode::Alphanumeric, 5}, {CharMode::Alphanumeric, 313},
                          {CharMode::Digits, 7},       {CharMode::Letters, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " length " << c.length);
        SetText(40, c.length, c.mode);
        RunText(dir.File("modes.txt"));
        const std::string file = ReadFile(dir.File("modes.txt"));
        // The same file is reused, so 360 bytes for length 7 after 12,600 for length 313 also
        // shows that nothing of the longer run remains.
        EXPECT_EQ(file.size(), std::size_t(40 * (c.length + 2)));
        const std::vector<std::string> lines = Lines(file);
        ASSERT_EQ(lines.size(), 40u);
        // Each line is checked from its own start: with length 5, a pattern running on across
        // records would begin the second with a letter and fail.
        for (const std::string& line : lines) {
            ASSERT_EQ(line.size(), std::size_t(c.length));
            if (c.mode == CharMode::Alphanumeric)
                EXPECT_TRUE(IsAlternating(line)) << line;
            else
                EXPECT_TRUE(AllOf(line, c.mode == CharMode::Digits ? kDigits : kLetters)) << line;
        }
    }
}

TEST_F(TextRunTest, TwoRunsWithTheSameKeyWriteIdenticalFiles) {
    SetText(5000, 37);
    RunText(dir.File("a.txt"));
    RunText(dir.File("b.txt"));
    const std::string a = ReadFile(dir.File("a.txt"));
    // 37 characters and the line end make 39 bytes; without this check two equally empty files
    // would pass as identical.
    EXPECT_EQ(a.size(), 5000u * 39);
    EXPECT_EQ(a, ReadFile(dir.File("b.txt")));
}

} // namespace
