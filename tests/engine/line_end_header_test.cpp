// The line end and the CSV header line: sizes and places in the job model,
// files whose draws are those of the default job with only the line ends
// and the header line changed, on every path the records take, and a
// paced run's writes against a clock of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/job.h"
#include "engine/pace.h"
#include "engine/run.h"
#include "engine_test_support.h"

using namespace enginetest;

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The header line as a reader names the columns.
std::string HeaderLine(std::int64_t fields, const char* lineEnd) {
    std::string line;
    for (std::int64_t f = 1; f <= fields; ++f)
        line += (f > 1 ? ",f" : "f") + std::to_string(f);
    return line + lineEnd;
}

// Every CR LF of bytes as LF alone.
std::string WithLf(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            out += bytes[i];
    return out;
}

TEST(JobLineEnd, SizesAndPlacesFollowTheLineEndAndTheHeader) {
    struct Case {
        std::int64_t fields;
        LineEnd lineEnd;
    };
    for (const Case c : {Case{1, LineEnd::CrLf}, Case{9, LineEnd::Lf}, Case{10, LineEnd::CrLf},
                         Case{32, LineEnd::Lf}, Case{1234, LineEnd::CrLf}}) {
        SCOPED_TRACE(c.fields);
        Job job = Job::Csv(7, c.fields, 3, CharMode::Digits);
        job.lineEnd = c.lineEnd;
        const std::int64_t eol = c.lineEnd == LineEnd::Lf ? 1 : 2;
        EXPECT_EQ(job.RecordBytes(), 4 * c.fields - 1 + eol);
        EXPECT_EQ(job.HeaderBytes(), 0);
        job.header = true;
        const std::string header = HeaderLine(c.fields, eol == 1 ? "\n" : "\r\n");
        EXPECT_EQ(job.HeaderBytes(), std::int64_t(header.size()));
        EXPECT_EQ(job.FileBytes(), std::int64_t(header.size()) + 7 * job.RecordBytes());
        EXPECT_EQ(job.WholeRecords(std::int64_t(header.size()) - 1), 0);
        EXPECT_EQ(job.WholeRecords(job.FileBytes() - 1), 6);
        EXPECT_EQ(job.WholeRecords(job.FileBytes()), 7);

        const BytePlace inHeader = PlaceOfByte(job, std::int64_t(header.size()) - 1);
        EXPECT_EQ(inHeader.what, BytePlace::What::Header);
        EXPECT_EQ(inHeader.character, std::int64_t(header.size()) - 1);
        // The second record's line end, after the header.
        const BytePlace end =
            PlaceOfByte(job, std::int64_t(header.size()) + 2 * job.RecordBytes() - eol);
        EXPECT_EQ(end.what, BytePlace::What::LineEnd);
        EXPECT_EQ(end.record, 1);
        const BytePlace first = PlaceOfByte(job, std::int64_t(header.size()) + 1);
        EXPECT_EQ(first.what, BytePlace::What::Character);
        EXPECT_EQ(first.record, 0);
        EXPECT_EQ(first.field, 0);
        EXPECT_EQ(first.character, 1);
    }
    // A TEXT job has no header; LF makes its record a byte shorter.
    Job text = Job::Text(3, 5, CharMode::Letters);
    text.header = true;
    text.lineEnd = LineEnd::Lf;
    EXPECT_EQ(text.HeaderBytes(), 0);
    EXPECT_EQ(text.FileBytes(), 18);
    // A header of more names than 64 bits count makes the job too large.
    Job huge = Job::Csv(1, kMax / 4, 0, CharMode::Digits);
    huge.header = true;
    EXPECT_FALSE(huge.SizeFits());
    EXPECT_EQ(huge.FileFault(), JobFault::TooLarge);
}

class LineEndRunTest : public RunTest {};

// The characters are those of the default line end; only the line ends
// and the header differ. The cases reach each way a record is made: short
// and long TEXT records, the CSV field of eight and others, groups made on
// two threads, and records too large for the block, which go chunk by
// chunk.
TEST_F(LineEndRunTest, FilesAreTheDefaultsWithTheirLineEndAndHeader) {
    struct Case {
        const char* name;
        Job job;
        std::int32_t threads = 1;
    };
    const Case cases[] = {
        {"TEXT short", Job::Text(5000, 7, CharMode::Alphanumeric)},
        {"TEXT long, two threads", Job::Text(30000, 100, CharMode::Letters), 2},
        {"TEXT chunk by chunk", Job::Text(3, 1500000, CharMode::Digits)},
        {"CSV fields of eight, two threads", Job::Csv(20000, 33, 8, CharMode::Alphanumeric), 2},
        {"CSV fields of one", Job::Csv(300, 5, 1, CharMode::Alphanumeric)},
        {"CSV empty fields", Job::Csv(50, 3, 0, CharMode::Digits)},
        {"CSV chunk by chunk", Job::Csv(2, 5000, 255, CharMode::Letters)},
    };
    target.key = RunKey{5, 6, 7, 8};
    target.largestBlock = 1000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target.makingThreads = c.threads;
        RunInto(c.job, dir.File("crlf"));
        ASSERT_EQ(result.outcome, RunOutcome::Success);
        const std::string crlf = ReadFile(dir.File("crlf"));
        ASSERT_EQ(std::int64_t(crlf.size()), c.job.FileBytes());
        const bool csv = c.job.kind == JobKind::Csv;
        for (const bool header : {false, true}) {
            for (const LineEnd lineEnd : {LineEnd::CrLf, LineEnd::Lf}) {
                if (!csv && header)
                    continue;
                Job job = c.job;
                job.header = header;
                job.lineEnd = lineEnd;
                RunInto(job, dir.File("made"));
                ASSERT_EQ(result.outcome, RunOutcome::Success);
                const bool lf = lineEnd == LineEnd::Lf;
                const std::string expected =
                    (header ? HeaderLine(job.fields, lf ? "\n" : "\r\n") : std::string()) +
                    (lf ? WithLf(crlf) : crlf);
                const std::string made = ReadFile(dir.File("made"));
                EXPECT_EQ(std::int64_t(made.size()), job.FileBytes()) << header << lf;
                EXPECT_EQ(result.bytesHandedOver, job.FileBytes());
                EXPECT_TRUE(made == expected) << "header " << header << ", LF " << lf;
            }
        }
    }
}

// A part of a job with a header line begins with it, and its records are
// those of the whole job from its first record on.
TEST_F(LineEndRunTest, APartBeginsWithTheHeaderLine) {
    Job job = Job::Csv(10, 3, 2, CharMode::Alphanumeric);
    job.header = true;
    job.lineEnd = LineEnd::Lf;
    target.key = RunKey{1, 2, 3, 4};
    RunInto(job, dir.File("whole"));
    const std::string whole = ReadFile(dir.File("whole"));
    const std::string header = HeaderLine(3, "\n");
    Job part = job;
    part.records = 4;
    target.firstRecord = 6;
    RunInto(part, dir.File("part"));
    ASSERT_EQ(result.outcome, RunOutcome::Success);
    EXPECT_EQ(ReadFile(dir.File("part")), header + whole.substr(header.size() + 6 * 9, 4 * 9));
}

// A clock that moves only when the pace waits, plus a little for the work
// between two writes; each wait notes the file's size then.
class StepClock final : public Pace::Timer {
public:
    explicit StepClock(std::string path) : m_path(std::move(path)) {}

    Pace::Clock::time_point Now() override {
        m_now += std::chrono::microseconds(30); // the work since the last reading
        return m_now;
    }
    void SleepUntil(Pace::Clock::time_point when) override {
        // A wake-up a little late, as a real one is.
        m_now = std::max(m_now, when) + std::chrono::microseconds(200);
        std::error_code error;
        const auto size = std::filesystem::file_size(m_path, error);
        waits.push_back({m_now, error ? -1 : std::int64_t(size)});
    }

    struct Wait {
        Pace::Clock::time_point at;
        std::int64_t bytesBefore; // the file's size when the write was let go
    };
    std::vector<Wait> waits;

private:
    std::string m_path;
    Pace::Clock::time_point m_now{};
};

// Every piece is let go at its time in the schedule: at any moment after
// the first the bytes written are the rate's, within a piece, so that any
// second holds the rate within a percent; no write is larger than a piece,
// and the file is the unpaced one.
TEST_F(LineEndRunTest, PacedRunWritesOnTheRatesSchedule) {
    struct Case {
        std::int64_t rate;
        std::int64_t piece;
    };
    SetText(40000, 254); // 10,240,000 bytes
    target.key = RunKey{3, 1, 4, 1};
    RunText(dir.File("fast"));
    const std::string fast = ReadFile(dir.File("fast"));
    for (const Case c : {Case{1000000000, 1000000}, Case{20000000, 100000}}) {
        SCOPED_TRACE(c.rate);
        const std::string path = dir.File("paced").string();
        StepClock clock(path);
        target.bytesPerSecond = c.rate;
        target.paceTimer = &clock;
        target.largestBlock = 1000000;
        WriteLog log;
        RunText(path);
        ASSERT_EQ(result.outcome, RunOutcome::Success);
        EXPECT_TRUE(ReadFile(path) == fast);
        for (const ObservedWrite& write : log.Writes())
            EXPECT_LE(write.count, unsigned(c.piece));
        ASSERT_GT(clock.waits.size(), 9u);
        const auto start = clock.waits.front().at;
        for (const StepClock::Wait& wait : clock.waits) {
            const double seconds = std::chrono::duration<double>(wait.at - start).count();
            // The first piece went at the start, without a wait.
            const double scheduled = double(c.rate) * seconds + double(c.piece);
            EXPECT_NEAR(double(wait.bytesBefore), scheduled, double(c.piece) + 0.0003 * c.rate)
                << seconds;
        }
    }
}

} // namespace
