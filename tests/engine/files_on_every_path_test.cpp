// Whole files made by the real runs on every character-kernel path this
// CPU offers, forced one by one, against files built in the test from the
// generator one character at a time (the plainest reading of what a file
// holds), against each other and against the golden files. The lengths
// cross the vector widths and the generator's 312-word block; some files
// are large enough for their records to be made on two threads, and the
// record writers' grouping, copying and splitting are all on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/char_kernels.h"
#include "engine/mt19937_64.h"
#include "engine_test_support.h"
#include "platform/core/crt.h"

using namespace enginetest;

namespace {

constexpr std::uint64_t kKey[4] = {0x1234, 0x5678, 0x9ABC, 0xDEF0};
constexpr CharMode kModes[] = {CharMode::Digits, CharMode::Letters, CharMode::Alphanumeric};

Mt19937_64 KeyedGenerator() {
    Mt19937_64 generator;
    generator.seed(kKey, 4);
    return generator;
}

std::string ExpectedText(std::int64_t count, std::int64_t length, CharMode mode) {
    Mt19937_64 generator = KeyedGenerator();
    std::string file;
    file.reserve(std::size_t(count * (length + 2)));
    for (std::int64_t r = 0; r < count; ++r) {
        for (std::int64_t j = 0; j < length; ++j)
            file += generator.Char(mode, j);
        file += "\r\n";
    }
    return file;
}

std::string ExpectedCsv(std::int64_t count, std::int64_t fields, std::int64_t length,
                        CharMode mode) {
    Mt19937_64 generator = KeyedGenerator();
    std::string file;
    for (std::int64_t r = 0; r < count; ++r) {
        for (std::int64_t j = 1; j <= fields; ++j) {
            for (std::int64_t k = 0; k < length; ++k)
                file += generator.Char(mode, j);
            file += j == fields ? "\r\n" : ",";
        }
    }
    return file;
}

class FilesOnEveryPathTest : public RunTest {
protected:
    void SetUp() override { target.key = RunKey{kKey[0], kKey[1], kKey[2], kKey[3]}; }
    void TearDown() override {
        platform::SetWriteObserver(nullptr);
        ResetCharKernelPath();
    }
};

TEST_F(FilesOnEveryPathTest, TextFilesAreTheSameOnEveryPath) {
    struct Case {
        std::int64_t length;
        std::int64_t count; // 2,000 records of 1,000 make two threads' work
    };
    const Case cases[] = {{1, 300},  {7, 300},   {31, 300},  {63, 300},   {64, 300},
                          {65, 300}, {255, 300}, {313, 300}, {1000, 2000}};
    for (const Case& c : cases) {
        for (const CharMode mode : kModes) {
            const std::string expected = ExpectedText(c.count, c.length, mode);
            for (const CharKernelPath path : AvailableKernelPaths()) {
                SCOPED_TRACE(testing::Message() << CharKernelPathName(path) << " length "
                                                << c.length << " mode " << int(mode));
                ASSERT_TRUE(ForceCharKernelPath(path));
                SetText(c.count, c.length, mode);
                RunText(dir.File("text"));
                ASSERT_EQ(result.outcome, RunOutcome::Success);
                ASSERT_TRUE(ReadFile(dir.File("text")) == expected);
            }
        }
    }
}

TEST_F(FilesOnEveryPathTest, CsvFilesAreTheSameOnEveryPath) {
    struct Case {
        std::int64_t fields; // odd counts restart the letter-digit cycle every record
        std::int64_t length;
        std::int64_t count;
    };
    const Case cases[] = {{32, 1, 300},  {5, 1, 300},   {3, 7, 300},   {32, 31, 300}, {5, 63, 300},
                          {4, 64, 300},  {7, 65, 300},  {3, 255, 300}, {313, 2, 40},  {1000, 1, 40},
                          {32, 8, 5000}, {33, 8, 5000}, {3, 0, 300}};
    for (const Case& c : cases) {
        for (const CharMode mode : kModes) {
            const std::string expected = ExpectedCsv(c.count, c.fields, c.length, mode);
            for (const CharKernelPath path : AvailableKernelPaths()) {
                SCOPED_TRACE(testing::Message()
                             << CharKernelPathName(path) << " fields " << c.fields << " length "
                             << c.length << " mode " << int(mode));
                ASSERT_TRUE(ForceCharKernelPath(path));
                SetCsv(c.count, c.fields, c.length, mode);
                RunCsv(dir.File("csv"));
                ASSERT_EQ(result.outcome, RunOutcome::Success);
                ASSERT_TRUE(ReadFile(dir.File("csv")) == expected);
            }
        }
    }
}

// A write held up for a while: the makers then work on while the block
// before is still being written, on a thread fewer and in short groups.
void HoldUpWrite(int, unsigned int count, int) {
    if (count > 1000)
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
}

// The number of making threads changes where a large group is cut, never
// a byte: one thread, the two of this machine, and more threads than it
// has, with one block for the whole file and with blocks of 2,000,000
// bytes written behind while the next is made; then with every write of
// those blocks held up, so that each block after the first is surely made
// (at least partly) while the one before is being written.
TEST_F(FilesOnEveryPathTest, FilesAreTheSameWithAnyNumberOfMakingThreads) {
    const std::string text = ExpectedText(20000, 254, CharMode::Alphanumeric);
    const std::string csv = ExpectedCsv(20000, 33, 8, CharMode::Letters);
    struct Case {
        std::int32_t block;
        bool slowWrites;
    };
    for (const Case c : {Case{100000000, false}, Case{2000000, false}, Case{2000000, true}}) {
        platform::SetWriteObserver(c.slowWrites ? HoldUpWrite : nullptr);
        for (const std::int32_t threads : {1, 2, 3, 5}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, block " << c.block
                                            << (c.slowWrites ? ", slow writes" : ""));
            target.makingThreads = threads;
            target.largestBlock = c.block;
            SetText(20000, 254, CharMode::Alphanumeric);
            RunText(dir.File("text"));
            ASSERT_EQ(result.outcome, RunOutcome::Success);
            EXPECT_TRUE(ReadFile(dir.File("text")) == text);
            SetCsv(20000, 33, 8, CharMode::Letters);
            RunCsv(dir.File("csv"));
            ASSERT_EQ(result.outcome, RunOutcome::Success);
            EXPECT_TRUE(ReadFile(dir.File("csv")) == csv);
        }
    }
}

// A run of one fixed mode makes each block ahead in stretches, every
// thread every N-th of them, jumping past the others'. With stretches far
// shorter than the engine's own (so that a few megabytes cross dozens of
// them and several blocks) and records across block ends made by the
// run's own generator between groups, files made on 1, 2, 7 and 64
// threads, with progress steps and without, are those of one thread, in
// every mode, on the generic and the widest character path.
TEST_F(FilesOnEveryPathTest, FilesAreTheSameOnOneTwoSevenAndSixtyFourThreads) {
    struct Shape {
        bool text;
        std::int64_t fields; // CSV
        std::int64_t length;
        std::int64_t count;
    };
    // 256-byte records never fill a 2,000,000-byte block whole; 313 and
    // 33 * 8 draws a record are no whole number of the generator's blocks;
    // 7-character records go through the scratch area.
    const std::vector<Shape> all = {{true, 0, 254, 20000},
                                    {false, 33, 8, 9000},
                                    {true, 0, 313, 9000},
                                    {true, 0, 7, 300000},
                                    {false, 3, 255, 3000}};
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer runs this some ten times slower; what it checks
    // is the hand-over between threads, which the first TEXT and the first
    // CSV shape cross as often as all five, and one thread has none.
    const std::vector<Shape> shapes(all.begin(), all.begin() + 2);
    const std::vector<std::int32_t> threadCounts = {2, 7, 64};
#else
    const std::vector<Shape>& shapes = all;
    const std::vector<std::int32_t> threadCounts = {1, 2, 7, 64};
#endif
    // The generic path and the widest; one path where the build has one
    // (the thread sanitizer's), which is slow enough run once.
    std::vector<CharKernelPath> paths = AvailableKernelPaths();
    if (paths.size() > 2)
        paths.erase(paths.begin() + 1, paths.end() - 1);
    for (const Shape& shape : shapes) {
        for (const CharMode mode : kModes) {
            const std::string expected =
                shape.text ? ExpectedText(shape.count, shape.length, mode)
                           : ExpectedCsv(shape.count, shape.fields, shape.length, mode);
            for (const CharKernelPath path : paths) {
                ASSERT_TRUE(ForceCharKernelPath(path));
                for (const std::int32_t threads : threadCounts) {
                    for (const bool steps : {false, true}) {
                        SCOPED_TRACE(testing::Message()
                                     << CharKernelPathName(path)
                                     << (shape.text ? " TEXT " : " CSV ") << shape.fields << " x "
                                     << shape.length << " mode " << int(mode) << ", " << threads
                                     << " threads" << (steps ? ", steps" : ""));
                        target.makingThreads = threads;
                        target.largestBlock = 2000000;
                        target.stretchBytes = 50000;
                        std::optional<ProgressRecorder> progress;
                        if (steps)
                            progress.emplace(control);
                        if (shape.text) {
                            SetText(shape.count, shape.length, mode);
                            RunText(dir.File("file"));
                        } else {
                            SetCsv(shape.count, shape.fields, shape.length, mode);
                            RunCsv(dir.File("file"));
                        }
                        ASSERT_EQ(result.outcome, RunOutcome::Success);
                        ASSERT_TRUE(ReadFile(dir.File("file")) == expected);
                    }
                }
            }
        }
    }
}

// Where each record lies in the blocks ahead is worked out before the
// loop stages it, from how the writer stages a record that does not fit
// in what is left of its block. Shapes that end their blocks on every
// kind of chunk (a TEXT line end, a CSV separator, a field, a line end
// of one byte) and begin them behind a header make, on 3 and 64 threads,
// exactly the writes and the file of one thread.
TEST_F(FilesOnEveryPathTest, WritesAreThoseOfOneThreadWhereverABlockEnds) {
    struct Shape {
        const char* name;
        Job job;
    };
    auto csv = [](std::int64_t count, std::int64_t fields, std::int64_t length, bool header,
                  LineEnd lineEnd) {
        Job job = Job::Csv(count, fields, length, CharMode::Alphanumeric);
        job.header = header;
        job.lineEnd = lineEnd;
        return job;
    };
    Job lf = Job::Text(600000, 7, CharMode::Digits);
    lf.lineEnd = LineEnd::Lf;
    const std::vector<Shape> shapes = {
        // 8,000 records of 250 fill a block to the byte: each block ends
        // in the line end of its last record.
        {"TEXT 248", Job::Text(40000, 248, CharMode::Letters)},
        {"TEXT 7 LF", lf},
        {"CSV 40 x 1, header, LF", csv(200000, 40, 1, true, LineEnd::Lf)},
        {"CSV 7 x 13, header", csv(200000, 7, 13, true, LineEnd::CrLf)},
    };
    target.largestBlock = 2000000;
    target.stretchBytes = 50000;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::vector<unsigned int> oneThread;
        std::string file;
        for (const std::int32_t threads : {1, 3, 64}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            target.makingThreads = threads;
            WriteLog log;
            RunInto(shape.job, dir.File("file"));
            ASSERT_EQ(result.outcome, RunOutcome::Success);
            if (threads == 1) {
                oneThread = log.Counts();
                file = ReadFile(dir.File("file"));
                ASSERT_EQ(std::int64_t(file.size()), shape.job.FileBytes());
                ASSERT_GT(oneThread.size(), 3u);
                continue;
            }
            EXPECT_EQ(log.Counts(), oneThread);
            EXPECT_TRUE(ReadFile(dir.File("file")) == file);
        }
    }
}

// Stretches longer than a block, in a ring of two: a thread that waits
// for its next block to be free while the loop takes block after block
// must find its record's block anew, not the plan of a later block in the
// place of one long taken. Twice as many runs at once as there are cores,
// so that threads wait long, make the file of one thread each.
TEST_F(FilesOnEveryPathTest, ThreadsThatWaitLongFindTheirBlockAnew) {
    const Job job = Job::Csv(40000, 32, 8, CharMode::Letters);
    target.largestBlock = 1000000;
    target.makingThreads = 1;
    RunInto(job, dir.File("one"));
    ASSERT_EQ(result.outcome, RunOutcome::Success);
    const std::string expected = ReadFile(dir.File("one"));
    const int runs = int(std::clamp(2u * std::thread::hardware_concurrency(), 4u, 32u));
    for (int round = 0; round < 3; ++round) {
        std::vector<RunTarget> targets(static_cast<std::size_t>(runs), target);
        std::vector<RunResult> results(static_cast<std::size_t>(runs));
        std::vector<std::thread> beside;
        for (int k = 0; k < runs; ++k) {
            targets[std::size_t(k)].makingThreads = 3;
            targets[std::size_t(k)].path = dir.File("run" + std::to_string(k)).string();
            beside.emplace_back(
                [&, k] { results[std::size_t(k)] = ::Run(job, targets[std::size_t(k)], control); });
        }
        for (std::thread& thread : beside)
            thread.join();
        for (int k = 0; k < runs; ++k) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", run " << k);
            ASSERT_EQ(results[std::size_t(k)].outcome, RunOutcome::Success);
            ASSERT_TRUE(ReadFile(dir.File("run" + std::to_string(k))) == expected);
        }
    }
}

// The golden files were made before any vector path existed.
TEST_F(FilesOnEveryPathTest, GoldenFilesOnEveryPath) {
    FixedClock clock;
    target.key.reset();
    for (const CharKernelPath path : AvailableKernelPaths()) {
        SCOPED_TRACE(CharKernelPathName(path));
        ASSERT_TRUE(ForceCharKernelPath(path));
        SetText(3, 5);
        RunText(dir.File("golden.txt"));
        EXPECT_EQ(ReadFile(dir.File("golden.txt")), ReadDataFile("text_alnum_3x5.bin"));
        SetCsv(2, 3, 4);
        RunCsv(dir.File("golden.csv"));
        EXPECT_EQ(ReadFile(dir.File("golden.csv")), ReadDataFile("csv_alnum_2x3x4.bin"));
    }
}

} // namespace
