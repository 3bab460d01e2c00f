// A run short of memory at any point: this program's operator new is
// replaced by one that, once armed, refuses every allocation from the K-th
// on, as a process at its address-space limit would, on every thread.
// For each K until the run no longer reaches it, the run (called
// directly, and through the dialog's front on its worker routine) lets no
// exception out, ends as NoMemory with its file untouched or goes on with
// fewer threads to the very file it makes with all the memory it wants.
// It is a program of its own, so that no other test runs under the
// replaced allocator.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "dialog_front/gen_settings.h"
#include "dialog_front/run_front.h"
#include "engine_test_support.h"
#include "tests/dialog_front/shared_state.h"

namespace {

std::atomic<long> g_allocations{0};
std::atomic<long> g_failFrom{-1}; // -1: every allocation succeeds

bool Refused() {
    const long from = g_failFrom.load(std::memory_order_relaxed);
    if (from < 0)
        return false;
    return g_allocations.fetch_add(1, std::memory_order_relaxed) >= from;
}

void* Allocate(std::size_t size) {
    if (Refused())
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (Refused())
        return nullptr;
    void* p = nullptr;
    const std::size_t align = std::max(std::size_t(alignment), sizeof(void*));
    return posix_memalign(&p, align, size == 0 ? 1 : size) == 0 ? p : nullptr;
}

} // namespace

void* operator new(std::size_t size) {
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = AllocateAligned(size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* p = AllocateAligned(size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
// Every operator new above takes its memory from malloc or posix_memalign,
// so free is the match of each; GCC, seeing a new-expression's cleanup
// reach free through an inlined delete, takes them for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

using namespace enginetest;

namespace {

// Counts the steps without allocating.
class StepCount final : public RunProgress {
public:
    void OnStep(int, int, std::int64_t) override { ++steps; }
    void OnEnd(RunOutcome, int) override {}
    int steps = 0;
};

// What one sweep saw over its values of K.
struct Sweep {
    int noMemory = 0;     // runs that ended short of memory, file untouched
    int fewerThreads = 0; // runs refused some memory that still made the file
    int whole = 0;        // the run that got all it asked for
};

// Calls run(file) with every allocation from the K-th on refused, K = 0, 1,
// ..., until a run makes fewer allocations than K; outcome() tells how the
// run ended. The file is removed before each run; a NoMemory run must not
// create it, and any other must end in success with expected in it.
template <class RunOnce, class Outcome>
Sweep SweepAllocations(const std::filesystem::path& file, const std::string& expected, RunOnce run,
                       Outcome outcome) {
    Sweep sweep;
    for (long k = 0; k < 5000; ++k) {
        SCOPED_TRACE(testing::Message() << "allocations from " << k << " refused");
        std::filesystem::remove(file);
        g_allocations.store(0);
        g_failFrom.store(k);
        bool escaped = false;
        try {
            run(file);
        } catch (...) {
            escaped = true;
        }
        g_failFrom.store(-1);
        const bool refused = g_allocations.load() > k;
        EXPECT_FALSE(escaped) << "an exception left the run";
        if (escaped)
            return sweep;
        const RunOutcome ended = outcome();
        if (ended == RunOutcome::NoMemory) {
            ++sweep.noMemory;
            EXPECT_FALSE(std::filesystem::exists(file));
        } else {
            EXPECT_EQ(ended, RunOutcome::Success);
            EXPECT_TRUE(ReadFile(file) == expected);
            ++(refused ? sweep.fewerThreads : sweep.whole);
        }
        if (!refused)
            return sweep;
    }
    ADD_FAILURE() << "the run kept allocating";
    return sweep;
}

class RunMemoryTest : public testing::Test {
protected:
    TempDir dir;
};

// Run itself, on four making threads in stretches and blocks far smaller
// than a real run's, with progress steps: TEXT and CSV of one fixed mode,
// and TEXT whose modes come from a source, as the dialog's do.
TEST_F(RunMemoryTest, ShortOfMemoryAnywhereInARunIsNoMemoryOrFewerThreads) {
    for (const bool fromSource : {false, true}) {
        for (const JobKind kind : {JobKind::Text, JobKind::Csv}) {
            if (fromSource && kind == JobKind::Csv)
                continue;
            SCOPED_TRACE(testing::Message() << (kind == JobKind::Text ? "TEXT" : "CSV")
                                            << (fromSource ? ", modes from a source" : ""));
            const Job job = kind == JobKind::Text ? Job::Text(20000, 254, CharMode::Letters)
                                                  : Job::Csv(9000, 33, 8, CharMode::Letters);
            RunTarget target;
            target.key = RunKey{1, 2, 3, 4};
            target.makingThreads = 4;
            target.largestBlock = 2000000;
            target.stretchBytes = 50000;
            const std::atomic<CharMode> modes{CharMode::Letters};
            StepCount steps;
            RunControl control;
            control.progress = &steps;
            control.modes = fromSource ? &modes : nullptr;

            target.path = dir.File("whole").string();
            ASSERT_EQ(::Run(job, target, control).outcome, RunOutcome::Success);
            const std::string expected = ReadFile(dir.File("whole"));

            RunResult result;
            target.path = dir.File("short").string();
            const Sweep sweep = SweepAllocations(
                dir.File("short"), expected,
                [&](const std::filesystem::path&) { result = ::Run(job, target, control); },
                [&] { return result.outcome; });
            EXPECT_GT(sweep.noMemory, 0);
            EXPECT_GT(sweep.fewerThreads, 0);
            EXPECT_EQ(sweep.whole, 1);
        }
    }
}

// The dialog's front on its worker routine: the path it copies, the run
// and the state it leaves. The job is large enough for a progress step to
// be cut between making threads and for a block to be written behind.
TEST_F(RunMemoryTest, ShortOfMemoryThroughTheDialogsFrontIsToldInTheState) {
    ResetSharedState();
    FixedClock clock;
    StoreJob(Job::Text(420000, 254, CharMode::Digits), GenSettings);
    auto start = [](const std::filesystem::path& file) {
        EXPECT_TRUE(SetRunPath(RunParam, file.string()));
        PrepareRun();
    };
    start(dir.File("whole-long-enough-to-be-allocated.txt"));
    TextWorkerRoutine(&RunParam);
    ASSERT_EQ(RunState.outcome, RunOutcome::Success);
    const std::string expected = ReadFile(dir.File("whole-long-enough-to-be-allocated.txt"));

    const std::filesystem::path file = dir.File("short-long-enough-to-be-allocated.txt");
    start(file);
    const Sweep sweep = SweepAllocations(
        file, expected,
        [&](const std::filesystem::path&) {
            PrepareRun();
            TextWorkerRoutine(&RunParam);
        },
        [] {
            EXPECT_EQ(RunState.active.load(), 0);
            return RunState.outcome;
        });
    EXPECT_GT(sweep.noMemory, 0);
    EXPECT_GT(sweep.fewerThreads, 0);
    EXPECT_EQ(sweep.whole, 1);
    ResetSharedState();
}

} // namespace
