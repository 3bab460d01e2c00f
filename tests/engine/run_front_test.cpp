// The dialog's front over the engine: the worker routines read GenSettings
// and RunParam and leave what came of the run in RunState, with the flags
// the dialog polls. These tests, and the dialog's, are the only ones that
// use the process-wide records, so they put them back as they found them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "../dialog/shared_state.h"
#include "engine/gen_settings.h"
#include "engine/job.h"
#include "engine/run_front.h"
#include "engine_test_support.h"
#include "platform/core/thread.h"

using namespace enginetest;

namespace {

// Shows the run's calls to the dialog's progress target, as RunDisplays
// would get them, with the flags as they stand at each call.
class Displays final : public RunProgress {
public:
    // Steps pass on the engine's own percent and byte count. The step number is dropped.
    void OnStep(int, int percent, std::int64_t bytes) override { Log(percent, bytes); }
    // The end is logged as percent 100 with -1 bytes, which keeps it apart from the step that
    // reaches 100.
    void OnEnd(RunOutcome, int) override { Log(100, -1); }

    // One call as the dialog would see it: the values passed in, next to what RunState held at
    // that moment.
    struct Seen {
        int percent;
        std::int64_t bytes;
        std::int64_t stateBytes;
        int running;
        int active;
    };
    std::vector<Seen> seen;
    std::function<void(int percent)> onStep;

private:
    void Log(int percent, std::int64_t bytes) {
        // The snapshot is taken before the hook runs, so a hook that changes RunState shows up in
        // later entries, not in this one.
        seen.push_back({percent, bytes, RunState.bytesWritten, RunState.running.load(),
                        RunState.active.load()});
        if (onStep)
            onStep(percent);
    }
};

class RunFrontTest : public testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        RunParam.progress = &displays;
    }
    void TearDown() override {
        // RunParam outlives the fixture, so it must let go of displays before that member is
        // destroyed.
        RunParam.progress = nullptr;
        ResetSharedState();
    }

    // As the dialog's start command does it, on this thread.
    void Start(platform::WorkerRoutine routine, const std::filesystem::path& path) {
        // A refused path returns from Start only: the routine is not run, and the calling test
        // goes on with the failure recorded.
        ASSERT_TRUE(SetRunPath(RunParam, path.string()));
        PrepareRun();
        routine(&RunParam);
    }

    Displays displays;
    // Fixes the key of the runs, so that their output can be compared with a stored data file.
    FixedClock clock;
    TempDir dir;
};

TEST_F(RunFrontTest, WorkerThreadLeavesTheOutcomeInPlaceOnceActiveDrops) {
    Job::Text(3, 5, CharMode::Alphanumeric).Store(GenSettings);
    ASSERT_TRUE(SetRunPath(RunParam, dir.File("thread.txt").string()));
    PrepareRun();
    // Active is already 1 before the worker exists, so the wait below cannot mistake a thread that
    // has not begun for one that has finished.
    EXPECT_EQ(RunState.active.load(), 1);
    EXPECT_EQ(RunState.outcome, RunOutcome::None);
    ASSERT_TRUE(platform::StartWorker(TextRunThread, &RunParam));
    // The deadline turns a worker that never ends into a failed assertion instead of a hanging
    // test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (RunState.active.load(std::memory_order_acquire) != 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The acquire load comes before the plain fields are read; until it has seen 0 the worker may
    // still be writing them.
    ASSERT_EQ(RunState.active.load(std::memory_order_acquire), 0);
    EXPECT_EQ(RunState.outcome, RunOutcome::Success);
    EXPECT_EQ(RunState.running.load(), 0);
    // 3 records of 5 characters and a two-byte line end: 3 * 7 = 21.
    EXPECT_EQ(RunState.bytesWritten, 21);
    EXPECT_EQ(ReadFile(dir.File("thread.txt")), ReadDataFile("text_alnum_3x5.bin"));
}

TEST_F(RunFrontTest, StateFollowsTheRunThroughItsSteps) {
    Job::Csv(300, 4, 5, CharMode::Digits).Store(GenSettings);
    Start(CsvRunThread, dir.File("steps.csv"));
    EXPECT_EQ(RunState.outcome, RunOutcome::Success);
    // A record is 4 fields of 5, 3 separators and 2 bytes of line end: 20 + 3 + 2 = 25.
    EXPECT_EQ(RunState.bytesWritten, 300 * 25);
    // 300 records give a step after every third one, so 100 steps, and the end makes 101.
    ASSERT_EQ(displays.seen.size(), 101u);
    for (std::size_t k = 0; k < 100; ++k) {
        EXPECT_EQ(displays.seen[k].percent, int(k + 1));
        // The state must be brought up to date before the step is shown. The end entry is outside
        // this loop because its bytes are -1.
        EXPECT_EQ(displays.seen[k].stateBytes, displays.seen[k].bytes) << "step " << k;
    }
    // The end is shown while the run still counts as running.
    for (const Displays::Seen& s : displays.seen) {
        EXPECT_EQ(s.running, 1);
        EXPECT_EQ(s.active, 1);
    }
    EXPECT_EQ(RunState.running.load(), 0);
    EXPECT_EQ(RunState.active.load(), 0);
}

TEST_F(RunFrontTest, RunThatNeverOpensItsFileLeavesTheBytesAsTheyWere) {
    struct Case {
        Job job;
        std::filesystem::path path;
        RunOutcome outcome;
        int error;
    };
    // No records at all counts as a success, bad lengths are refused with error 0, and only the
    // failed open carries a system error.
    const Case cases[] = {
        {Job::Text(0, 10, CharMode::Digits), dir.File("keep"), RunOutcome::Success, 0},
        {Job::Text(10, -1, CharMode::Digits), dir.File("keep"), RunOutcome::Refused, 0},
        {Job::Csv(10, 2, 256, CharMode::Digits), dir.File("keep"), RunOutcome::Refused, 0},
        {Job::Csv(10, 2, 3, CharMode::Digits), dir.File("missing/out"), RunOutcome::OpenFailed,
         ENOENT},
    };
    for (const Case& c : cases) {
        WriteFile(dir.File("keep"), "keep me");
        c.job.Store(GenSettings);
        // A marker other than 0, so that a run which merely resets the count is noticed too.
        RunState.bytesWritten = 1234;
        Start(c.job.kind == JobKind::Text ? TextRunThread : CsvRunThread, c.path);
        EXPECT_EQ(RunState.outcome, c.outcome);
        EXPECT_EQ(RunState.error, c.error);
        EXPECT_EQ(RunState.active.load(), 0);
        EXPECT_EQ(RunState.running.load(), 0);
        EXPECT_EQ(RunState.bytesWritten, 1234) << "run state touched";
        EXPECT_EQ(ReadFile(dir.File("keep")), "keep me");
        // Neither a step nor an end may be shown. The list is not emptied between cases, so one
        // stray call fails the later ones as well.
        EXPECT_TRUE(displays.seen.empty());
    }
}

TEST_F(RunFrontTest, FailedWriteIsToldInTheState) {
    Job::Text(1000, 100, CharMode::Digits).Store(GenSettings);
    // The device opens normally and refuses the data with ENOSPC, so the run fails after its open,
    // unlike the missing directory above.
    Start(TextRunThread, "/dev/full");
    EXPECT_EQ(RunState.outcome, RunOutcome::DiskFull);
    EXPECT_EQ(RunState.error, ENOSPC);
    EXPECT_EQ(RunState.running.load(), 0);
    EXPECT_EQ(RunState.active.load(), 0);
}

// The radio buttons write the mode into GenSettings during a run; the run
// reads it once per record.
TEST_F(RunFrontTest, ModeChangedInTheSettingsAppliesFromTheNextRecord) {
    Job::Text(200, 6, CharMode::Alphanumeric).Store(GenSettings);
    // Interval 2: the step with percent 50 comes right after record 100.
    displays.onStep = [](int percent) {
        if (percent == 50)
            GenSettings.textMode = CharMode::Digits;
    };
    Start(TextRunThread, dir.File("switch.txt"));
    const std::vector<std::string> lines = Lines(ReadFile(dir.File("switch.txt")));
    ASSERT_EQ(lines.size(), 200u);
    // Index 99 is record 100, made before the switch; index 100 is the first record after it.
    EXPECT_FALSE(AllOf(lines[99], kDigits));
    for (std::size_t r = 100; r < 200; ++r)
        EXPECT_TRUE(AllOf(lines[r], kDigits)) << "record " << r + 1;
}

TEST_F(RunFrontTest, StopRequestEndsTheRunAndPrepareRunClearsIt) {
    Job::Text(1000, 10, CharMode::Digits).Store(GenSettings);
    // 1000 records step every 10, so percent 30 comes after record 300 and the run must end before
    // record 301.
    displays.onStep = [](int percent) {
        if (percent == 30)
            RunState.stopRequested.store(1);
    };
    Start(TextRunThread, dir.File("stopped.txt"));
    EXPECT_EQ(RunState.outcome, RunOutcome::Stopped);
    EXPECT_EQ(RunState.bytesWritten, 300 * 12);
    EXPECT_EQ(ReadFile(dir.File("stopped.txt")).size(), 300u * 12);

    // Without this the second run would stop itself at 30 percent too. The request from the first
    // run is still set here, and only a cleared one lets all 1000 records through.
    displays.onStep = nullptr;
    Start(TextRunThread, dir.File("after.txt"));
    EXPECT_EQ(RunState.outcome, RunOutcome::Success);
    EXPECT_EQ(ReadFile(dir.File("after.txt")).size(), 1000u * 12);
}

TEST_F(RunFrontTest, RunPathTakesWhatThePathFieldTakesAndNoZero) {
    RunParamRecord param;
    // 260 characters of four bytes each: the widest text of the field.
    std::string widest;
    for (std::size_t k = 0; k < kRunPathChars; ++k)
        widest += "\xF0\x9F\x98\x80";
    EXPECT_TRUE(SetRunPath(param, widest));
    EXPECT_EQ(std::string(param.path), widest);

    EXPECT_TRUE(SetRunPath(param, "short"));
    EXPECT_EQ(std::string(param.path), "short") << "an earlier longer path shows through";

    // One byte too many, and a zero inside the text. The explicit length 3 is needed because the
    // literal alone would end at that zero.
    for (const std::string& refused : {widest + "p", std::string("a\0b", 3)}) {
        EXPECT_FALSE(SetRunPath(param, refused));
        // A refusal leaves an empty path, not the earlier one, so "short" must be gone after the
        // first refusal.
        EXPECT_EQ(param.path[0], '\0');
    }
}

TEST_F(RunFrontTest, SettingsGoBackToTheirProgramStartValues) {
    // A job of each kind is stored first, so that the reset has changed values to undo.
    Job::Csv(7, 3, 4, CharMode::Digits).Store(GenSettings);
    Job::Text(5, 10, CharMode::Letters).Store(GenSettings);
    ResetGenSettings();
    EXPECT_EQ(GenSettings.textRecordCount, 1000000);
    EXPECT_EQ(GenSettings.textRecordLength, 256);
    EXPECT_EQ(GenSettings.textMode.load(), CharMode::Alphanumeric);
    EXPECT_EQ(GenSettings.csvFieldCount, 32);
    EXPECT_EQ(GenSettings.csvRecordLength, 0);
    EXPECT_EQ(GenSettings.csvMode.load(), CharMode::Alphanumeric);
}

} // namespace
