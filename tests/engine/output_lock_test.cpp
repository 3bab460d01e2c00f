// The lock a run holds on its output file from its open to its close: a
// second run on the same file fails at once with EBUSY and leaves what the
// first one wrote as it is. The holder here is a real open of the file
// (its own descriptor, so the lock is as foreign to the run as another
// process's), on Windows through the share mode.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#ifdef __linux__
#include <sys/inotify.h>
#endif
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "engine/run.h"
#include "engine_test_support.h"
#include "platform/core/crt.h"
#include "platform/core/run_files.h"

using namespace enginetest;

namespace {

class OutputLockTest : public RunTest {
protected:
    // The run just made (progress recording it) met the holder's lock on
    // path: it failed at once, never had the file and left the holder's
    // bytes as they were.
    void ExpectStoppedByTheLock(const ProgressRecorder& progress,
                                const std::filesystem::path& path) {
        EXPECT_EQ(result.outcome, RunOutcome::OpenFailed);
        EXPECT_EQ(result.error, EBUSY);
        EXPECT_FALSE(result.opened);
        EXPECT_TRUE(progress.events.empty());
        EXPECT_EQ(ReadFile(path), "the holder's");
    }
};

TEST_F(OutputLockTest, RunOnAHeldFileFailsAndTouchesNothing) {
    for (const bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "CSV" : "TEXT");
        SetText(100, 30);
        SetCsv(100, 3, 4);
        const auto path = dir.File(csv ? "held.csv" : "held.txt");
        WriteFile(path, "old bytes");
        const int held = platform::OpenRunOutput(path.string().c_str(), nullptr);
        ASSERT_GE(held, 0) << std::strerror(errno);
        // The holder's open emptied the file, as a run's does.
        EXPECT_EQ(ReadFile(path), "");
        ASSERT_EQ(platform::Write(held, "the holder's", 12), 12);

        ProgressRecorder progress(control);
        csv ? RunCsv(path) : RunText(path);
        ExpectStoppedByTheLock(progress, path);

        ASSERT_EQ(platform::Close(held), 0);
        csv ? RunCsv(path) : RunText(path);
        EXPECT_EQ(result.outcome, RunOutcome::Success);
        EXPECT_EQ(ReadFile(path).size(), csv ? 100u * 16 : 100u * 32);
    }
}

// A file is emptied only when it holds bytes: a new or empty file is not
// cut (a cut to zero costs ext4 a write-back at the close), and a longer
// file still ends as exactly the job's file.
TEST_F(OutputLockTest, OnlyAFileWithBytesIsCutAndALongerOneEndsAsTheJobsFile) {
    SetText(100, 30);
    target.key = RunKey{1, 2, 3, 4};
    RunText(dir.File("reference.txt"));
    const std::string reference = ReadFile(dir.File("reference.txt"));
    ASSERT_EQ(reference.size(), 3200u);

    struct Case {
        const char* name;
        bool exists;
        std::size_t oldBytes;
        bool cut;
    };
    const Case cases[] = {
        {"new file", false, 0, false},
        {"empty file", true, 0, false},
        {"longer file", true, 10000, true},
        {"shorter file", true, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.File(c.name);
        if (c.exists)
            WriteFile(path, std::string(c.oldBytes, 'o'));
#ifdef __linux__
        // A cut is a change of the file's size, which inotify reports as a
        // modification even when the size does not change.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, dir.File("").string().c_str(), IN_MODIFY), 0);
#endif
        const int fd = platform::OpenRunOutput(path.string().c_str(), nullptr);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_EQ(platform::FileLength(fd), 0);
        ASSERT_EQ(platform::Close(fd), 0);
#ifdef __linux__
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        EXPECT_EQ(got > 0, c.cut) << "modifications seen: " << got;
        ::close(watch);
#endif
        // The run's own open, on the file as it was.
        if (c.exists)
            WriteFile(path, std::string(c.oldBytes, 'o'));
        RunText(path);
        EXPECT_EQ(result.outcome, RunOutcome::Success);
        EXPECT_TRUE(ReadFile(path) == reference);
    }
}

// A check reads a file that no run writes, and holds it against a run
// starting meanwhile; a file that a run holds is refused to it. On both
// systems, by the run's own lock.
TEST_F(OutputLockTest, CheckAndRunExcludeEachOther) {
    const auto path = dir.File("checked.txt");
    WriteFile(path, "made before");
    const int checked = platform::OpenCheckedInput(path.string().c_str());
    ASSERT_GE(checked, 0) << std::strerror(errno);
    EXPECT_EQ(platform::OpenRunOutput(path.string().c_str(), nullptr), -1);
    EXPECT_EQ(errno, EBUSY);
    // Two checks at once share the file.
    const int second = platform::OpenCheckedInput(path.string().c_str());
    EXPECT_GE(second, 0) << std::strerror(errno);
    ASSERT_EQ(platform::Close(second), 0);
    ASSERT_EQ(platform::Close(checked), 0);
    EXPECT_EQ(ReadFile(path), "made before");

    const int run = platform::OpenRunOutput(path.string().c_str(), nullptr);
    ASSERT_GE(run, 0) << std::strerror(errno);
    EXPECT_EQ(platform::OpenCheckedInput(path.string().c_str()), -1);
    EXPECT_EQ(errno, EBUSY);
    ASSERT_EQ(platform::Close(run), 0);
    const int after = platform::OpenCheckedInput(path.string().c_str());
    EXPECT_GE(after, 0) << std::strerror(errno);
    ASSERT_EQ(platform::Close(after), 0);
}

#ifndef _WIN32
// A run handed a descriptor of a regular file (standard output sent to
// it) locks the file as its own open would: handed one of a file that
// another run holds, it ends at once and leaves the file; its own lock
// lasts past its close, until the run's end gives it back.
TEST_F(OutputLockTest, HandedDescriptorOfAHeldFileFailsAndTouchesNothing) {
    SetText(100, 30);
    const auto path = dir.File("handed.txt");
    const int held = platform::OpenRunOutput(path.string().c_str(), nullptr);
    ASSERT_GE(held, 0) << std::strerror(errno);
    ASSERT_EQ(platform::Write(held, "the holder's", 12), 12);
    const int handed = ::open(path.string().c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(handed, 0);
    target.fd = handed;
    ProgressRecorder progress(control);
    RunText(path);
    ExpectStoppedByTheLock(progress, path);
    ASSERT_EQ(platform::Close(held), 0);

    // Free now: the run writes through the handed descriptor, closes it,
    // and leaves no lock behind.
    RunText(path);
    EXPECT_EQ(result.outcome, RunOutcome::Success);
    EXPECT_EQ(ReadFile(path).size(), 12u + 100u * 32);
    target.fd = -1;
    RunText(path);
    EXPECT_EQ(result.outcome, RunOutcome::Success);
}
#endif

#ifdef _WIN32
// A process that inherited the handle of another run's standard output
// holds that run's file object, which the share mode cannot tell apart:
// its run meets the lock that the first run's holds, fails at once and
// writes nothing. A duplicate of the handle stands in for the second
// process here; the system refuses it the locked byte as it refuses any
// other holder.
TEST_F(OutputLockTest, HandedHandleOfAFileThatARunHoldsFailsAndTouchesNothing) {
    SetText(100, 30);
    const auto path = dir.File("shared.txt");
    const int shared =
        _open(path.string().c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GE(shared, 0);
    ASSERT_EQ(platform::Write(shared, "the holder's", 12), 12);
    int holder = -1;
    ASSERT_TRUE(platform::LockHandedOutput(shared, &holder));
    ASSERT_GE(holder, 0) << "no lock was taken";

    target.fd = _dup(shared);
    ASSERT_GE(target.fd, 0);
    ProgressRecorder progress(control);
    RunText(path);
    ExpectStoppedByTheLock(progress, path);

    // Given back: the handle is free again, and the run writes after the
    // holder's bytes.
    platform::ReleaseHandedOutput(holder);
    RunText(path);
    EXPECT_EQ(result.outcome, RunOutcome::Success);
    EXPECT_EQ(ReadFile(path).size(), 12u + 100u * 32);
    ASSERT_EQ(_close(shared), 0);
}
#endif

} // namespace
