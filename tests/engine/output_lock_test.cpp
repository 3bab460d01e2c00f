// The lock a run holds on its output file from its open to its close: a
// second run on the same file fails at once with EBUSY and leaves what the
// first one wrote as it is. The holder here is a real open of the file
// (its own descriptor, so the lock is as foreign to the run as another
// process's), on Windows through the share mode.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "engine/run.h"
#include "engine_test_support.h"
#include "platform/core/crt.h"

using namespace enginetest;

namespace {

class OutputLockTest : public RunTest {};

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
        ASSERT_EQ(_write(held, "the holder's", 12), 12);

        ProgressRecorder progress(control);
        csv ? RunCsv(path) : RunText(path);
        EXPECT_EQ(result.outcome, RunOutcome::OpenFailed);
        EXPECT_EQ(result.error, EBUSY);
        EXPECT_FALSE(result.opened);
        EXPECT_TRUE(progress.events.empty());
        EXPECT_EQ(ReadFile(path), "the holder's");

        ASSERT_EQ(_close(held), 0);
        csv ? RunCsv(path) : RunText(path);
        EXPECT_EQ(result.outcome, RunOutcome::Success);
        EXPECT_EQ(ReadFile(path).size(), csv ? 100u * 16 : 100u * 32);
    }
}

} // namespace
