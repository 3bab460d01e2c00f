// The dialog's front over the engine: the settings block a job is stored
// in and read back from, and the worker routines that read GenSettings
// and RunParam and leave what came of the run in RunState, with the flags
// the dialog polls. These tests, the dialog's and the run short of memory
// through the front are the only ones that use the process-wide records,
// so they put them back as they found them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include "dialog_front/gen_settings.h"
#include "dialog_front/run_front.h"
#include "engine/job.h"
#include "engine_test_support.h"
#include "platform/core/thread.h"
#include "shared_state.h"

using namespace enginetest;

namespace {

// Shows the run's calls to the dialog's progress target, as RunDisplays
// would get them, with the flags as they stand at each call.
class Displays final : public RunProgress {
public:
    void OnStep(int, int percent, std::int64_t bytes) override { Log(percent, bytes); }
    void OnEnd(RunOutcome, int) override { Log(100, -1); }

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
        seen.push_back({percent, bytes, RunState.bytesHandedOver, RunState.running.load(),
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
        RunParam.progress = nullptr;
        ResetSharedState();
    }

    // As the dialog's start command does it, on this thread.
    void Start(platform::WorkerRoutine routine, const std::filesystem::path& path) {
        ASSERT_TRUE(SetRunPath(RunParam, path.string()));
        PrepareRun();
        routine(&RunParam);
    }

    Displays displays;
    FixedClock clock;
    TempDir dir;
};

TEST_F(RunFrontTest, WorkerThreadLeavesTheOutcomeInPlaceOnceActiveDrops) {
    StoreJob(Job::Text(3, 5, CharMode::Alphanumeric), GenSettings);
    ASSERT_TRUE(SetRunPath(RunParam, dir.File("thread.txt").string()));
    PrepareRun();
    EXPECT_EQ(RunState.active.load(), 1);
    EXPECT_EQ(RunState.outcome, RunOutcome::None);
    ASSERT_TRUE(platform::StartWorker(TextWorkerRoutine, &RunParam));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (RunState.active.load(std::memory_order_acquire) != 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(RunState.active.load(std::memory_order_acquire), 0);
    EXPECT_EQ(RunState.outcome, RunOutcome::Success);
    EXPECT_EQ(RunState.running.load(), 0);
    EXPECT_EQ(RunState.bytesHandedOver, 21);
    EXPECT_EQ(ReadFile(dir.File("thread.txt")), ReadDataFile("text_alnum_3x5.bin"));
}

TEST_F(RunFrontTest, StateFollowsTheRunThroughItsSteps) {
    StoreJob(Job::Csv(300, 4, 5, CharMode::Digits), GenSettings);
    Start(CsvWorkerRoutine, dir.File("steps.csv"));
    EXPECT_EQ(RunState.outcome, RunOutcome::Success);
    EXPECT_EQ(RunState.bytesHandedOver, 300 * 25);
    ASSERT_EQ(displays.seen.size(), 101u);
    for (std::size_t k = 0; k < 100; ++k) {
        EXPECT_EQ(displays.seen[k].percent, int(k + 1));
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
    const Case cases[] = {
        {Job::Text(0, 10, CharMode::Digits), dir.File("keep"), RunOutcome::Success, 0},
        {Job::Text(10, -1, CharMode::Digits), dir.File("keep"), RunOutcome::Refused, 0},
        {Job::Csv(10, 2, 256, CharMode::Digits), dir.File("keep"), RunOutcome::Refused, 0},
        {Job::Csv(10, 2, 3, CharMode::Digits), dir.File("missing/out"), RunOutcome::OpenFailed,
         ENOENT},
    };
    for (const Case& c : cases) {
        WriteFile(dir.File("keep"), "keep me");
        StoreJob(c.job, GenSettings);
        RunState.bytesHandedOver = 1234;
        Start(c.job.kind == JobKind::Text ? TextWorkerRoutine : CsvWorkerRoutine, c.path);
        EXPECT_EQ(RunState.outcome, c.outcome);
        EXPECT_EQ(RunState.error, c.error);
        EXPECT_EQ(RunState.active.load(), 0);
        EXPECT_EQ(RunState.running.load(), 0);
        EXPECT_EQ(RunState.bytesHandedOver, 1234) << "run state touched";
        EXPECT_EQ(ReadFile(dir.File("keep")), "keep me");
        EXPECT_TRUE(displays.seen.empty());
    }
}

TEST_F(RunFrontTest, FailedWriteIsToldInTheState) {
    StoreJob(Job::Text(1000, 100, CharMode::Digits), GenSettings);
    Start(TextWorkerRoutine, "/dev/full");
    EXPECT_EQ(RunState.outcome, RunOutcome::DiskFull);
    EXPECT_EQ(RunState.error, ENOSPC);
    EXPECT_EQ(RunState.running.load(), 0);
    EXPECT_EQ(RunState.active.load(), 0);
}

// The radio buttons write the mode into GenSettings during a run; the run
// reads it once per record.
TEST_F(RunFrontTest, ModeChangedInTheSettingsAppliesFromTheNextRecord) {
    StoreJob(Job::Text(200, 6, CharMode::Alphanumeric), GenSettings);
    // Interval 2: the step with percent 50 comes right after record 100.
    displays.onStep = [](int percent) {
        if (percent == 50)
            GenSettings.textMode = CharMode::Digits;
    };
    Start(TextWorkerRoutine, dir.File("switch.txt"));
    const std::vector<std::string> lines = Lines(ReadFile(dir.File("switch.txt")));
    ASSERT_EQ(lines.size(), 200u);
    EXPECT_FALSE(AllOf(lines[99], kDigits));
    for (std::size_t r = 100; r < 200; ++r)
        EXPECT_TRUE(AllOf(lines[r], kDigits)) << "record " << r + 1;
}

TEST_F(RunFrontTest, StopRequestEndsTheRunAndPrepareRunClearsIt) {
    StoreJob(Job::Text(1000, 10, CharMode::Digits), GenSettings);
    displays.onStep = [](int percent) {
        if (percent == 30)
            RunState.stopRequested.store(1);
    };
    Start(TextWorkerRoutine, dir.File("stopped.txt"));
    EXPECT_EQ(RunState.outcome, RunOutcome::Stopped);
    EXPECT_EQ(RunState.bytesHandedOver, 300 * 12);
    EXPECT_EQ(ReadFile(dir.File("stopped.txt")).size(), 300u * 12);

    displays.onStep = nullptr;
    Start(TextWorkerRoutine, dir.File("after.txt"));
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

    for (const std::string& refused : {widest + "p", std::string("a\0b", 3)}) {
        EXPECT_FALSE(SetRunPath(param, refused));
        EXPECT_EQ(param.path[0], '\0');
    }
}

TEST(SettingsBlock, JobIsStoredInTheSettingsOfItsOwnKindOnlyAndReadBack) {
    GenSettingsRecord settings;
    StoreJob(Job::Csv(7, 3, 4, CharMode::Digits), settings);
    EXPECT_EQ(settings.csvRecordCount, 7);
    EXPECT_EQ(settings.csvFieldCount, 3);
    EXPECT_EQ(settings.csvFieldLength, 4);
    EXPECT_EQ(settings.csvRecordLength, 14);
    EXPECT_EQ(settings.csvDataSize, 112);
    EXPECT_EQ(settings.csvMode.load(), CharMode::Digits);
    EXPECT_EQ(StoredJob(settings, JobKind::Text), StoredJob(GenSettingsRecord{}, JobKind::Text))
        << "TEXT settings touched";

    // The shape alone leaves the derived sizes and the mode as they were.
    StoreJobShape(Job::Csv(9, 2, 300, CharMode::Letters), settings);
    EXPECT_EQ(settings.csvRecordCount, 9);
    EXPECT_EQ(settings.csvFieldLength, 300);
    EXPECT_EQ(settings.csvRecordLength, 14);
    EXPECT_EQ(settings.csvMode.load(), CharMode::Digits);

    StoreJob(Job::Text(5, 10, CharMode::Letters), settings);
    EXPECT_EQ(settings.textRecordCount, 5);
    EXPECT_EQ(settings.textRecordLength, 10);
    EXPECT_EQ(settings.textDataSize, 60);
    EXPECT_EQ(settings.textMode.load(), CharMode::Letters);
    EXPECT_EQ(settings.csvRecordCount, 9) << "CSV settings touched";

    // What is stored comes back as the job, in the mode as it stands.
    EXPECT_EQ(StoredJob(settings, JobKind::Text), Job::Text(5, 10, CharMode::Letters));
    EXPECT_EQ(StoredJob(settings, JobKind::Csv), Job::Csv(9, 2, 300, CharMode::Digits));
}

// Everything a settings block holds: the job of each kind and the sizes
// the displays show.
auto Held(const GenSettingsRecord& settings) {
    return std::tuple(StoredJob(settings, JobKind::Text), settings.textDataSize,
                      StoredJob(settings, JobKind::Csv), settings.csvRecordLength,
                      settings.csvDataSize);
}

// A test that leaves other settings behind hands the next one the block a
// freshly started program has, whatever it changed.
TEST_F(RunFrontTest, ResetLeavesTheSettingsAsAFreshProgramHasThem) {
    const GenSettingsRecord fresh;
    StoreJob(Job::Csv(7, 3, 4, CharMode::Digits), GenSettings);
    StoreJob(Job::Text(5, 10, CharMode::Letters), GenSettings);
    ASSERT_NE(Held(GenSettings), Held(fresh));
    ResetGenSettings();
    EXPECT_EQ(Held(GenSettings), Held(fresh));
}

} // namespace
