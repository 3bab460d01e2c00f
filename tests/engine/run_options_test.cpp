// What a caller other than the dialog asks of a run: a key of its own, a
// descriptor that is already open, and a stop before the last record.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/clock_key.h"
#include "engine/job.h"
#include "engine_test_support.h"
#include "platform/core/crt.h"

using namespace enginetest;

namespace {

class RunOptionsTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // A clock that would give other files, so that only the key can
        // have made the expected ones.
        SetClockForTesting([](std::int64_t*) -> std::int64_t { return 42; });
    }
    void TearDown() override {
        SetClockForTesting(nullptr);
        RunTest::TearDown();
    }

    void UseKey(std::uint64_t k0, std::uint64_t k1, std::uint64_t k2, std::uint64_t k3) {
        target.key = RunKey{k0, k1, k2, k3};
    }
};

TEST_F(RunOptionsTest, GivenKeyMakesTheGoldenFilesWhateverTheClock) {
    UseKey(1700000000, 1700000000, 1700000000, 1700000000);
    SetText(3, 5);
    RunText(dir.File("golden.txt"));
    EXPECT_EQ(result.outcome, RunOutcome::Success);
    EXPECT_EQ(ReadFile(dir.File("golden.txt")), ReadDataFile("text_alnum_3x5.bin"));

    SetCsv(2, 3, 4);
    RunCsv(dir.File("golden.csv"));
    EXPECT_EQ(result.outcome, RunOutcome::Success);
    EXPECT_EQ(ReadFile(dir.File("golden.csv")), ReadDataFile("csv_alnum_2x3x4.bin"));
}

// Clock keys only ever have 32-bit words; a given key keeps all 64 bits.
TEST_F(RunOptionsTest, GivenKeyKeepsWholeSixtyFourBitWords) {
    UseKey(0x12345, 0x23456, 0x34567, 0x45678);
    SetText(1, 200, CharMode::Digits);
    RunText(dir.File("digits.txt"));
    const std::vector<std::uint64_t> outputs = ReadVector("mt64_array_12345.txt");
    std::string expected;
    for (int j = 0; j < 200; ++j)
        expected += kDigits[outputs[j] % 10];
    EXPECT_EQ(ReadFile(dir.File("digits.txt")), expected + "\r\n");

    UseKey(0xFFFFFFFF00000001u, 0, 0, 0);
    RunText(dir.File("wide.txt"));
    UseKey(1, 0, 0, 0);
    RunText(dir.File("narrow.txt"));
    EXPECT_NE(ReadFile(dir.File("wide.txt")), ReadFile(dir.File("narrow.txt")));
}

// Each run has its own generator and staging writer: two at once on two
// threads make the files each makes alone.
TEST_F(RunOptionsTest, TwoRunsAtOnceShareNothing) {
    struct Side {
        Job job;
        RunTarget target;
        RunResult result;
    };
    Side sides[2] = {{Job::Text(40000, 254, CharMode::Alphanumeric), {}, {}},
                     {Job::Csv(40000, 32, 8, CharMode::Letters), {}, {}}};
    for (int k = 0; k < 2; ++k) {
        sides[k].target.key = RunKey{std::uint64_t(k), 2, 3, 4};
        sides[k].target.largestBlock = 1000000; // many blocks, so that writes interleave
    }
    const RunControl quiet;
    for (int k = 0; k < 2; ++k)
        sides[k].target.path = dir.File("alone" + std::to_string(k)).string();
    for (Side& side : sides)
        ASSERT_EQ(::Run(side.job, side.target, quiet).outcome, RunOutcome::Success);

    for (int k = 0; k < 2; ++k)
        sides[k].target.path = dir.File("together" + std::to_string(k)).string();
    std::thread other([&] { sides[1].result = ::Run(sides[1].job, sides[1].target, quiet); });
    sides[0].result = ::Run(sides[0].job, sides[0].target, quiet);
    other.join();
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(sides[k].result.outcome, RunOutcome::Success) << k;
        EXPECT_EQ(sides[k].result.bytesHandedOver, sides[k].job.FileBytes()) << k;
        const std::string together = ReadFile(dir.File("together" + std::to_string(k)));
        EXPECT_EQ(std::int64_t(together.size()), sides[k].job.FileBytes()) << k;
        EXPECT_TRUE(together == ReadFile(dir.File("alone" + std::to_string(k)))) << k;
    }
}

TEST_F(RunOptionsTest, OpenDescriptorIsWrittenInsteadOfThePathAndThenClosed) {
    UseKey(1700000000, 1700000000, 1700000000, 1700000000);
    const std::filesystem::path given = dir.File("target.txt");
    const int fd = platform::Open(given.string().c_str(), platform::OpenMode::CreateEmpty);
    ASSERT_GE(fd, 0);
    target.fd = fd;
    SetText(3, 5);
    RunText(dir.File("not-this.txt"));
    EXPECT_EQ(result.outcome, RunOutcome::Success);
    EXPECT_EQ(ReadFile(given), ReadDataFile("text_alnum_3x5.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("not-this.txt")));
    EXPECT_EQ(platform::Close(fd), -1) << "the run closes the descriptor it wrote";
}

// A stop asked for between two progress steps ends the run on a record
// boundary with everything staged written out: the file is the first
// records of the file that the same key makes in full.
TEST_F(RunOptionsTest, StopEndsOnAWholeRecordWithEverythingStagedWritten) {
    struct Case {
        const char* name;
        bool csv;
        std::int64_t recordBytes;
    };
    const Case cases[] = {{"text", false, 102}, {"csv", true, 5 * 9 + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stop.store(0);
        UseKey(7, 8, 9, 10);
        if (c.csv)
            SetCsv(1000, 5, 8);
        else
            SetText(1000, 100);
        const auto run = [&](const std::filesystem::path& path) {
            if (c.csv)
                RunCsv(path);
            else
                RunText(path);
        };
        run(dir.File("whole"));
        ASSERT_EQ(result.outcome, RunOutcome::Success);

        ProgressRecorder progress(control);
        int steps = 0;
        progress.onEvent = [&](const ProgressEvent& event) {
            if (!event.end && ++steps == 30)
                stop.store(1);
        };
        run(dir.File("stopped"));
        EXPECT_EQ(result.outcome, RunOutcome::Stopped);
        EXPECT_EQ(result.error, 0);
        // Steps come every 10 records: the 30th is after record 300.
        EXPECT_EQ(result.bytesHandedOver, 300 * c.recordBytes);
        const std::string stopped = ReadFile(dir.File("stopped"));
        EXPECT_EQ(stopped, ReadFile(dir.File("whole")).substr(0, 300 * c.recordBytes));
        ASSERT_FALSE(progress.events.empty());
        EXPECT_EQ(progress.events.back(), End(RunOutcome::Stopped));
    }
}

} // namespace

namespace {

std::atomic<int> g_blocks{0};
void* CountingAllocator(std::size_t size) {
    ++g_blocks;
    return std::malloc(size);
}

} // namespace

// The blocks a run makes ahead into are what its threads' stretches need
// and what its memory allows: on two threads the two it has anyway (the
// block in hand and the one being written), never more than the run has
// blocks, and within 64 MB a thread beside those two.
TEST_F(RunOptionsTest, BlocksMadeAheadIntoStayWithinTheirBounds) {
    struct Case {
        std::int64_t records; // of 256 bytes
        std::int32_t block;   // bytes
        std::int32_t threads;
        int most;
    };
    const std::vector<Case> cases = {
        {1600000, 100000000, 2, 2},       // 5 blocks
        {100000, 2000000, 1, 2},          // 13 blocks
        {20000, 2000000, 64, 3},          // 3 blocks
        {400000, 2000000, 8, 2 + 8 * 32}, // 52 blocks
        {400000, 2000000, 64, 2 + 64 * 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, " << c.threads << " threads");
        g_blocks = 0;
        target.allocator = CountingAllocator;
        target.largestBlock = c.block;
        target.makingThreads = c.threads;
        SetText(c.records, 254, CharMode::Digits);
        RunInto(textJob, "/dev/null");
        ASSERT_EQ(result.outcome, RunOutcome::Success);
        EXPECT_GE(g_blocks.load(), 1);
        EXPECT_LE(g_blocks.load(), c.most);
    }
}

namespace {

// A run from a first record of a larger job: the stretch of the whole
// job's file, whatever the kind and wherever the stretch lies.
class FirstRecordTest : public RunOptionsTest {
protected:
    // Runs job with the given record count from first on, returns the file.
    std::string Stretch(const Job& job, std::int64_t first, std::int64_t count) {
        Job part = job;
        part.records = count;
        target.firstRecord = first;
        const std::filesystem::path path = dir.File("stretch");
        RunInto(part, path);
        target.firstRecord = 0;
        EXPECT_EQ(result.outcome, RunOutcome::Success);
        return ReadFile(path);
    }
};

TEST_F(FirstRecordTest, WritesThatStretchOfTheWholeFile) {
    UseKey(1700000000, 1, 2, 3);
    // Records of 5 alternating characters start on a digit each, and a
    // CSV record's fields restart at field 1: the draws, not the layout,
    // carry over from one record to the next.
    for (const Job& job :
         {Job::Text(40, 5, CharMode::Alphanumeric), Job::Text(40, 7, CharMode::Digits),
          Job::Csv(40, 3, 4, CharMode::Alphanumeric), Job::Csv(40, 5, 0, CharMode::Letters)}) {
        const std::string whole = Stretch(job, 0, job.records);
        ASSERT_EQ(std::int64_t(whole.size()), job.FileBytes());
        const std::size_t bytes = std::size_t(job.RecordBytes());
        for (const std::int64_t first : {1, 13, 39}) {
            const std::int64_t count = job.records - first;
            EXPECT_EQ(Stretch(job, first, count), whole.substr(first * bytes, count * bytes))
                << "kind " << int(job.kind) << ", record length " << job.RecordLength()
                << ", first record " << first;
        }
    }
}

// Far into a job, where the generator jumps instead of stepping: the
// second record of a stretch is the first of the stretch one record on.
TEST_F(FirstRecordTest, FarStretchesAgreeWithEachOther) {
    UseKey(5, 6, 7, 8);
    const Job text = Job::Text(1, 254, CharMode::Alphanumeric);
    const std::int64_t far = 1000000007;
    const std::string two = Stretch(text, far, 2);
    EXPECT_EQ(Stretch(text, far + 1, 1), two.substr(256));
    EXPECT_NE(two.substr(0, 256), two.substr(256));

    const Job csv = Job::Csv(1, 32, 8, CharMode::Alphanumeric);
    const std::string csvTwo = Stretch(csv, far, 2);
    EXPECT_EQ(Stretch(csv, far + 1, 1), csvTwo.substr(289));
}

// The progress of a stretch is that of a run of its own record count.
TEST_F(FirstRecordTest, StepsAreThoseOfTheStretchAlone) {
    UseKey(1, 1, 1, 1);
    ProgressRecorder progress(control);
    Stretch(Job::Text(1, 10, CharMode::Digits), 1000, 150);
    EXPECT_EQ(progress.events, ExpectedProgress(150, 12));
}

TEST_F(FirstRecordTest, RefusesAFirstRecordWhoseDrawsDoNotFit) {
    UseKey(1, 1, 1, 1);
    struct Case {
        Job job;
        std::int64_t first;
    };
    const Case cases[] = {
        {Job::Text(3, 5, CharMode::Digits), -1},
        {Job::Text(3, 5, CharMode::Digits), std::int64_t(1) << 62},
        {Job::Csv(3, 1 << 20, 255, CharMode::Digits), std::int64_t(1) << 40},
    };
    for (const Case& c : cases) {
        target.firstRecord = c.first;
        const std::filesystem::path path = dir.File("refused");
        RunInto(c.job, path);
        target.firstRecord = 0;
        EXPECT_EQ(result.outcome, RunOutcome::Refused) << c.first;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.first;
    }
    // The bound itself: 3 x 2^62 draws fit in 64 bits, 4 x 2^62 do not.
    const std::int64_t p62 = std::int64_t(1) << 62;
    EXPECT_EQ(DrawsBefore(p62, 3), std::uint64_t(3) << 62);
    EXPECT_EQ(DrawsBefore(p62, 4), std::nullopt);
    EXPECT_EQ(DrawsBefore(p62, 2, 2), std::nullopt);
    EXPECT_EQ(DrawsBefore(0, -1), 0u) << "the whole job never skips";
}

} // namespace
