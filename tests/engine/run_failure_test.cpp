// Runs that meet real faults: a full device (/dev/full), a file size limit
// (RLIMIT_FSIZE with SIGXFSZ ignored, which also gives short writes), a
// missing directory, a FIFO no one reads and an address space too small
// for the record buffer.
// Each must end as a reported failure with the file holding exactly the
// bytes written before it, and an end reported with the failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/staging_writer.h"
#include "engine_test_support.h"
#include "platform/core/crt.h"

using namespace enginetest;

namespace {

std::size_t g_largestBlock = 100000000;
void* LimitedAllocator(std::size_t size) {
    return size <= g_largestBlock ? std::malloc(size) : nullptr;
}

// Sets the soft limit of a resource for the life of the object.
class ResourceLimit {
public:
    ResourceLimit(int resource, rlim_t limit) : m_resource(resource) {
        getrlimit(resource, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        m_ok = setrlimit(resource, &lowered) == 0;
    }
    ~ResourceLimit() { setrlimit(m_resource, &m_saved); }
    bool ok() const { return m_ok; }

private:
    int m_resource;
    rlimit m_saved;
    bool m_ok = false;
};

// A file size limit that makes writes past it fail with EFBIG instead of
// killing the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) : m_limit(RLIMIT_FSIZE, limit) {
        m_previous = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() { std::signal(SIGXFSZ, m_previous); }
    bool ok() const { return m_limit.ok(); }

private:
    ResourceLimit m_limit;
    void (*m_previous)(int);
};

class RunFailureTest : public RunTest {
protected:
    void SetUp() override {
        g_largestBlock = 100000000;
        target.allocator = LimitedAllocator;
    }

    void ExpectFailedRunEnded(RunOutcome outcome, int error, const ProgressRecorder& progress) {
        EXPECT_EQ(result.outcome, outcome);
        EXPECT_EQ(result.error, error) << std::strerror(result.error);
        EXPECT_TRUE(result.opened);
        ASSERT_FALSE(progress.events.empty());
        EXPECT_EQ(progress.events.back(), End(outcome, error));
    }

    FixedClock clock;
};

TEST_F(RunFailureTest, FullDeviceFailsAtTheCloseWhenEverythingWasStaged) {
    for (bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "CSV" : "TEXT");
        SetText(10, 10);
        SetCsv(10, 3, 4);
        ProgressRecorder progress(control);
        WriteLog log;
        csv ? RunCsv("/dev/full") : RunText("/dev/full");
        ExpectFailedRunEnded(RunOutcome::DiskFull, ENOSPC, progress);
        // Every record was handed over; the one write was the final flush.
        EXPECT_EQ(progress.events.size(), 10u + 1);
        ASSERT_EQ(log.Writes().size(), 1u);
        EXPECT_EQ(log.Writes()[0].count, csv ? 160u : 120u);
    }
}

TEST_F(RunFailureTest, FullDeviceStopsTheRunAtTheFirstFlush) {
    g_largestBlock = 1000000;
    for (bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "CSV" : "TEXT");
        SetText(200000, 8);   // 2,000,000 bytes
        SetCsv(200000, 1, 8); // 2,000,000 bytes
        ProgressRecorder progress(control);
        WriteLog log;
        csv ? RunCsv("/dev/full") : RunText("/dev/full");
        ExpectFailedRunEnded(RunOutcome::DiskFull, ENOSPC, progress);
        // One failed flush of what was staged, then nothing: not the chunk
        // that caused it and no later record.
        ASSERT_EQ(log.Writes().size(), 1u);
        EXPECT_EQ(log.Writes()[0].result, -1);
        EXPECT_GT(log.Writes()[0].count, 990000u);
        EXPECT_LT(result.bytesHandedOver, 1000010);
        // Progress stopped near half way (1,000,000 of 2,000,000 bytes).
        ASSERT_GE(progress.events.size(), 2u);
        EXPECT_EQ(progress.events[progress.events.size() - 2].percent, 49);
    }
}

TEST_F(RunFailureTest, FileSizeLimitKeepsExactlyThePrefixBeforeTheFailure) {
    struct Case {
        const char* name;
        bool csv;
        std::size_t block; // staging block limit: 100,000,000 stages all until the close
    };
    const Case cases[] = {
        {"TEXT, flushes during the run", false, 4000000},
        {"TEXT, all staged until the close", false, 100000000},
        {"CSV, flushes during the run", true, 4000000},
        {"CSV, no block at all", true, 0},
    };
    SetText(200000, 248); // 50,000,000 bytes
    SetCsv(40000, 32, 8); // 11,560,000 bytes
    // The same key as the failing runs: the reference for their prefix.
    RunText(dir.File("full.txt"));
    RunCsv(dir.File("full.csv"));
    ASSERT_EQ(result.outcome, RunOutcome::Success);
    const std::string fullText = ReadFile(dir.File("full.txt"));
    const std::string fullCsv = ReadFile(dir.File("full.csv"));
    ASSERT_EQ(fullText.size(), 50000000u);
    ASSERT_EQ(fullCsv.size(), 11560000u);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_largestBlock = c.block;
        const auto path = dir.File(c.csv ? "limited.csv" : "limited.txt");
        ProgressRecorder progress(control);
        WriteLog log;
        {
            FileSizeLimit limit(10000000);
            ASSERT_TRUE(limit.ok());
            c.csv ? RunCsv(path) : RunText(path);
        }
        ExpectFailedRunEnded(RunOutcome::WriteFailed, EFBIG, progress);
        const std::string file = ReadFile(path);
        ASSERT_EQ(file.size(), 10000000u);
        // Not cut, and told as it is.
        EXPECT_EQ(result.bytesKept, 10000000);
        EXPECT_TRUE(file == (c.csv ? fullCsv : fullText).substr(0, 10000000));
        // The limit cut a write short; the rest of it then failed.
        const std::vector<ObservedWrite> writes = log.Writes();
        ASSERT_GE(writes.size(), 2u);
        EXPECT_EQ(writes.back().result, -1);
        const ObservedWrite& shortWrite = writes[writes.size() - 2];
        EXPECT_GT(shortWrite.result, 0);
        EXPECT_LT(unsigned(shortWrite.result), shortWrite.count);
    }
}

// A front end that asks for it gets the file cut back to its last whole
// record, whether the limit fell during the run or at the final write.
TEST_F(RunFailureTest, FileSizeLimitWithCutKeepsTheWholeRecordsOnly) {
    struct Case {
        const char* name;
        bool csv;
        std::size_t block;
        std::int64_t recordBytes;
        // CSV with LF line ends and its header line of 119 bytes, which
        // the whole records follow.
        bool headerLf = false;
        std::int64_t headerBytes = 0;
    };
    const Case cases[] = {
        {"TEXT, flushes during the run", false, 1000000, 250},
        {"TEXT, all staged until the close", false, 100000000, 250},
        {"CSV, flushes during the run", true, 1000000, 289},
        {"CSV with a header line and LF", true, 1000000, 288, true, 119},
    };
    SetText(20000, 248);  // 5,000,000 bytes
    SetCsv(20000, 32, 8); // 5,780,000 bytes
    RunText(dir.File("full.txt"));
    RunCsv(dir.File("full.csv"));
    const std::string fullText = ReadFile(dir.File("full.txt"));
    const std::string fullCsv = ReadFile(dir.File("full.csv"));
    Job headerLf = csvJob;
    headerLf.header = true;
    headerLf.lineEnd = LineEnd::Lf;
    RunInto(headerLf, dir.File("full-lf.csv"));
    const std::string fullHeaderLf = ReadFile(dir.File("full-lf.csv"));
    // Past two blocks of 1,000,000 and within a record.
    constexpr std::int64_t kLimit = 2500100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_largestBlock = c.block;
        target.cutToWholeRecords = true;
        const auto path = dir.File(c.csv ? "cut.csv" : "cut.txt");
        ProgressRecorder progress(control);
        {
            FileSizeLimit limit(kLimit);
            ASSERT_TRUE(limit.ok());
            if (c.headerLf)
                RunInto(headerLf, path);
            else
                c.csv ? RunCsv(path) : RunText(path);
        }
        ExpectFailedRunEnded(RunOutcome::WriteFailed, EFBIG, progress);
        const std::int64_t whole =
            c.headerBytes + (kLimit - c.headerBytes) / c.recordBytes * c.recordBytes;
        EXPECT_EQ(result.bytesKept, whole);
        const std::string file = ReadFile(path);
        ASSERT_EQ(std::int64_t(file.size()), whole);
        const std::string& full = c.headerLf ? fullHeaderLf : c.csv ? fullCsv : fullText;
        EXPECT_TRUE(file == full.substr(0, std::size_t(whole)));
    }
}

// A write that fails while the next block is being made (the third block
// of 1,000,000 bytes meets the limit): the run ends as if it had waited
// for every write, with the steps before the failed flush and no later
// one, and the bytes handed over up to it.
TEST_F(RunFailureTest, FailedWriteBehindEndsTheRunWhereTheFlushWas) {
    g_largestBlock = 1000000;
    SetText(20000, 248); // 250 bytes a record: a flush after every 4,000th
    ProgressRecorder progress(control);
    WriteLog log;
    {
        FileSizeLimit limit(2500100);
        ASSERT_TRUE(limit.ok());
        RunText(dir.File("limited.txt"));
    }
    EXPECT_EQ(result.outcome, RunOutcome::WriteFailed);
    EXPECT_EQ(result.error, EFBIG);
    // The third flush came at the line end of record 12,000.
    EXPECT_EQ(result.bytesHandedOver, 3000000);
    std::vector<ProgressEvent> expected = ExpectedProgress(20000, 250);
    expected.resize(59); // a step every 200 records: the last after record 11,800
    expected.push_back(End(RunOutcome::WriteFailed, EFBIG));
    EXPECT_EQ(progress.events, expected);
    // Two whole flushes, then the third cut short and its rest refused;
    // nothing after it.
    const std::vector<ObservedWrite> writes = log.Writes();
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(log.Counts(), (std::vector<unsigned>{999998, 2, 999998, 2, 999998, 499898}));
    EXPECT_EQ(writes[4].result, 500100);
    EXPECT_EQ(writes[5].result, -1);
    EXPECT_EQ(std::filesystem::file_size(dir.File("limited.txt")), 2500100u);
}

// A FIFO with no reader: the open waits, and a stop request ends the wait
// as a stopped run that never had its file.
TEST_F(RunFailureTest, StopRequestEndsTheWaitForAFifosReader) {
    const auto fifo = dir.File("unread.fifo");
    ASSERT_EQ(::mkfifo(fifo.string().c_str(), 0600), 0);
    SetText(10, 10);
    ProgressRecorder progress(control);
    std::atomic<bool> ended{false};
    std::thread run([&] {
        RunText(fifo);
        ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ended.load());
    stop.store(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ended.load()) {
        // Still waiting: a reader lets the run end so that the test can.
        ADD_FAILURE() << "the stop request did not end the open";
        const int reader = ::open(fifo.string().c_str(), O_RDONLY | O_NONBLOCK);
        run.join();
        ::close(reader);
        return;
    }
    run.join();
    EXPECT_EQ(result.outcome, RunOutcome::Stopped);
    EXPECT_EQ(result.error, 0);
    EXPECT_FALSE(result.opened);
    EXPECT_TRUE(progress.events.empty());
}

TEST_F(RunFailureTest, OutputThatCannotBeOpenedIsReported) {
    for (bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "CSV" : "TEXT");
        SetText(10, 10);
        SetCsv(10, 3, 4);
        ProgressRecorder progress(control);
        csv ? RunCsv(dir.File("missing/out")) : RunText(dir.File("missing/out"));
        EXPECT_EQ(result.outcome, RunOutcome::OpenFailed);
        EXPECT_EQ(result.error, ENOENT);
        EXPECT_FALSE(result.opened);
        EXPECT_TRUE(progress.events.empty());
    }
}

// Current address space in bytes, from /proc/self/statm (pages).
std::size_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * std::size_t(sysconf(_SC_PAGESIZE));
}

TEST_F(RunFailureTest, NoRecordBufferIsReportedAndTheFileLeftAlone) {
    WriteFile(dir.File("keep.txt"), "keep me");
    SetText(10, 2000000000);
    ProgressRecorder progress(control);
    {
        ResourceLimit limit(RLIMIT_AS, AddressSpaceInUse() + (512u << 20));
        ASSERT_TRUE(limit.ok());
        RunText(dir.File("keep.txt"));
    }
    EXPECT_EQ(result.outcome, RunOutcome::NoMemory);
    EXPECT_EQ(result.error, ENOMEM);
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(ReadFile(dir.File("keep.txt")), "keep me");
    EXPECT_TRUE(progress.events.empty());
}

TEST_F(RunFailureTest, StoppedRunWhoseLastWriteFailsReportsTheFailure) {
    SetText(1000, 100);
    ProgressRecorder progress(control);
    progress.onEvent = [this](const ProgressEvent&) { stop.store(1); };
    RunText("/dev/full");
    EXPECT_EQ(result.outcome, RunOutcome::DiskFull);
    EXPECT_EQ(result.error, ENOSPC);
    ASSERT_FALSE(progress.events.empty());
    EXPECT_EQ(progress.events.back(), End(RunOutcome::DiskFull, ENOSPC));
}

TEST_F(RunFailureTest, StagingWriterFailedFlushDropsTheStagedBytesAndKeepsTheChunkOut) {
    // A block of 1,000,000 bytes, so that a chunk of that size never fits.
    StagingWriter writer(
        [](std::size_t size) -> void* { return size <= 1000000 ? std::malloc(size) : nullptr; });
    WriteLog log;
    const int fd = platform::Open("/dev/full", platform::OpenMode::Write);
    ASSERT_GE(fd, 0);
    const std::string chunk(1000000, 'c');
    EXPECT_EQ(writer.Write(fd, "abc", 3), 3);
    errno = 0;
    EXPECT_EQ(writer.Write(fd, chunk.data(), 1000000), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(StagingWriterProbe::Pending(writer), 0);
    ASSERT_EQ(log.Writes().size(), 1u) << "the chunk must not follow a failed flush";
    EXPECT_EQ(log.Writes()[0].count, 3u);
    EXPECT_EQ(log.Writes()[0].result, -1);

    // A failed direct write of the chunk is reported the same way.
    EXPECT_EQ(writer.Write(fd, chunk.data(), 1000000), -1);
    // The final write failing is reported by the close, which still closes.
    EXPECT_EQ(writer.Write(fd, "xy", 2), 2);
    errno = 0;
    EXPECT_EQ(writer.Close(fd), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(StagingWriterProbe::Initialized(writer));
    EXPECT_FALSE(StagingWriterProbe::HasBlock(writer));
    EXPECT_EQ(platform::Close(fd), -1) << "descriptor left open";
}

// Some file systems report a lost write only at the close. The descriptor
// is closed behind the run's back after its last write, so that the run's
// own close fails for real (EBADF): the run must end as a failure, and a
// staging writer with nothing staged must say so too.
void CloseBehindTheWriter(int fd, unsigned int, int result) {
    if (result > 0)
        ::close(fd);
}

TEST_F(RunFailureTest, FailedCloseFailsTheRun) {
    SetText(10, 5);
    ProgressRecorder progress(control);
    platform::SetWriteObserver(CloseBehindTheWriter);
    RunText(dir.File("closed.txt"));
    platform::SetWriteObserver(nullptr);
    EXPECT_EQ(result.outcome, RunOutcome::WriteFailed);
    EXPECT_EQ(result.error, EBADF);
    ASSERT_FALSE(progress.events.empty());
    EXPECT_EQ(progress.events.back(), End(RunOutcome::WriteFailed, EBADF));
    EXPECT_EQ(ReadFile(dir.File("closed.txt")).size(), 70u);

    StagingWriter writer;
    const int fd = platform::Open(dir.File("gone").string().c_str(), platform::OpenMode::Create);
    ASSERT_GE(fd, 0);
    ::close(fd);
    errno = 0;
    EXPECT_EQ(writer.Close(fd), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace

// A sync asked for must happen and must succeed: /dev/null takes every
// write but keeps no data to sync (EINVAL), so a synced run to it fails
// after all its records were written, while the same run without the
// sync, or with it to a real file, succeeds with the same bytes.
TEST_F(RunFailureTest, SyncBeforeCloseFailsTheRunWhereTheOutputCannotBeSynced) {
    struct Case {
        bool sync;
        bool devNull;
        RunOutcome outcome;
        int error;
    };
    const Case cases[] = {
        {false, true, RunOutcome::Success, 0},
        {true, true, RunOutcome::WriteFailed, EINVAL},
        {false, false, RunOutcome::Success, 0},
        {true, false, RunOutcome::Success, 0},
    };
    std::string unsynced;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sync ? "sync " : "") + (c.devNull ? "/dev/null" : "file"));
        SetText(100, 20);
        ProgressRecorder progress(control);
        target.syncBeforeClose = c.sync;
        const std::filesystem::path path = c.devNull ? "/dev/null" : dir.File("synced.txt");
        RunText(path);
        target.syncBeforeClose = false;
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.bytesHandedOver, 100 * 22);
        ASSERT_FALSE(progress.events.empty());
        EXPECT_EQ(progress.events.back(), End(c.outcome, c.error));
        if (c.devNull)
            continue;
        // The clock key is fixed, so both runs make the same file.
        if (!c.sync)
            unsynced = ReadFile(path);
        else
            EXPECT_EQ(ReadFile(path), unsynced);
    }
    EXPECT_EQ(unsynced.size(), 100u * 22);
}
