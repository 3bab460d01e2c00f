// What a run does alike for both kinds of file, as one table over the
// kind: a mode changed during the run, and the jobs a run makes nothing of
// or refuses. The clock is fixed at 1700000000.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "engine_test_support.h"

using namespace enginetest;

namespace {

class RunKindsTest : public RunTest {
protected:
    FixedClock clock;
};

const char* KindName(const Job& job) {
    return job.kind == JobKind::Text ? "text" : "csv";
}

// The units whose characters follow the mode: each character of a TEXT
// record, each field of a CSV record.
std::vector<std::string> Units(const Job& job, const std::string& record) {
    std::vector<std::string> units;
    if (job.kind == JobKind::Text) {
        for (const char c : record)
            units.emplace_back(1, c);
        return units;
    }
    std::size_t start = 0;
    for (std::size_t comma; (comma = record.find(',', start)) != std::string::npos;
         start = comma + 1)
        units.push_back(record.substr(start, comma - start));
    units.push_back(record.substr(start));
    return units;
}

// Whether a whole record is made in mode: alternating starts with a digit
// in a TEXT record and with a field of letters in a CSV record.
bool RecordInMode(const Job& job, const std::string& record, CharMode mode) {
    const std::vector<std::string> units = Units(job, record);
    if (job.kind == JobKind::Csv && std::int64_t(units.size()) != job.fields)
        return false;
    const bool digitsFirst = job.kind == JobKind::Text;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const char* alphabet = kLetters;
        if (mode == CharMode::Digits ||
            (mode == CharMode::Alphanumeric && (k % 2 == 0) == digitsFirst))
            alphabet = kDigits;
        if (!AllOf(units[k], alphabet))
            return false;
    }
    return true;
}

TEST_F(RunKindsTest, ModeSwitchedDuringTheRunAppliesFromTheNextWholeRecord) {
    struct Case {
        Job job;        // its mode is the one the run starts in
        int percent;    // the step after which the mode changes
        CharMode to;    // the mode it changes to
        std::size_t at; // the first record made in it (0-based)
    };
    const Case cases[] = {
        // Interval 2: the step with percent 50 comes right after record 100.
        {Job::Text(200, 6, CharMode::Alphanumeric), 50, CharMode::Digits, 100},
        // Long records, made straight in the staging block.
        {Job::Text(300, 100, CharMode::Letters), 40, CharMode::Alphanumeric, 120},
        // Interval 3: the step with percent 40 comes right after record 120.
        {Job::Csv(300, 4, 5, CharMode::Digits), 40, CharMode::Letters, 120},
        // An odd field count: records of the alternating mode drawn one by one.
        {Job::Csv(200, 3, 1, CharMode::Letters), 50, CharMode::Alphanumeric, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << KindName(c.job) << ", to mode " << int(c.to));
        std::atomic<CharMode> modes{c.job.mode};
        control.modes = &modes;
        ProgressRecorder progress(control);
        progress.onEvent = [&](const ProgressEvent& event) {
            if (!event.end && event.percent == c.percent)
                modes = c.to;
        };
        RunInto(c.job, dir.File("switch"));
        EXPECT_EQ(result.outcome, RunOutcome::Success);
        const std::vector<std::string> records = Lines(ReadFile(dir.File("switch")));
        ASSERT_EQ(records.size(), std::size_t(c.job.records));
        for (std::size_t r = 0; r < records.size(); ++r)
            ASSERT_TRUE(RecordInMode(c.job, records[r], r < c.at ? c.job.mode : c.to))
                << "record " << r + 1 << ": " << records[r];
    }
}

TEST_F(RunKindsTest, EmptyAndRefusedJobsLeaveTheFileAlone) {
    struct Case {
        Job job;
        RunOutcome outcome;
    };
    constexpr CharMode kAlnum = CharMode::Alphanumeric;
    const Case cases[] = {
        // Nothing to make: the run ends at once, a count below 1 as 0.
        {Job::Text(0, 10, kAlnum), RunOutcome::Success},
        {Job::Text(-1, 10, kAlnum), RunOutcome::Success},
        {Job::Text(INT64_MIN, 10, kAlnum), RunOutcome::Success},
        {Job::Text(10, 0, kAlnum), RunOutcome::Success},
        {Job::Csv(0, 32, 8, kAlnum), RunOutcome::Success},
        {Job::Csv(-3, 2, 2, kAlnum), RunOutcome::Success},
        {Job::Csv(10, 0, 8, kAlnum), RunOutcome::Success},  // no fields
        {Job::Csv(10, -2, 8, kAlnum), RunOutcome::Success}, // fewer than none
        {Job::Csv(10, 1, 0, kAlnum), RunOutcome::Success},  // one field of nothing
        // Lengths a run refuses, whatever the counts beside them.
        {Job::Text(10, -1, kAlnum), RunOutcome::Refused},
        {Job::Text(0, -5, kAlnum), RunOutcome::Refused},
        {Job::Csv(0, 2, -1, kAlnum), RunOutcome::Refused},
        {Job::Csv(10, 0, kMaxCsvFieldLength + 1, kAlnum), RunOutcome::Refused},
        {Job::Text(10, kMaxTextRecordLength + 1, kAlnum), RunOutcome::Refused},
        {Job::Text(10, INT64_MIN, kAlnum), RunOutcome::Refused},
        {Job::Text(-1, INT64_MAX, kAlnum), RunOutcome::Refused},
        {Job::Csv(10, 2, -1, kAlnum), RunOutcome::Refused},
        {Job::Csv(10, 1, kMaxCsvFieldLength + 1, kAlnum), RunOutcome::Refused},
        {Job::Csv(10, 3, -1000, kAlnum), RunOutcome::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << KindName(c.job) << " " << c.job.records << " x " << c.job.length << " / "
                     << c.job.fields << " x " << c.job.fieldLength);
        WriteFile(dir.File("keep"), "keep me");
        ProgressRecorder progress(control);
        RunInto(c.job, dir.File("keep"));
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.error, 0);
        EXPECT_FALSE(result.opened);
        EXPECT_EQ(ReadFile(dir.File("keep")), "keep me");
        EXPECT_TRUE(progress.events.empty());
    }
}

} // namespace
