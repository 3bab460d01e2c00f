// A generation run: the record handed to the worker, the state the dialog
// watches, the interface a run reports its progress through, and the two
// worker routines.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/core/thread.h"

// How a run ended.
enum class RunOutcome : std::int32_t {
    None = 0,    // not ended yet (or never started)
    Success,     // every record written and the file closed
    Refused,     // settings outside what a run accepts; file untouched
    NoMemory,    // no record buffer
    OpenFailed,  // the output file could not be opened
    DiskFull,    // a write failed for lack of space
    WriteFailed, // a write failed for another reason
    Stopped,     // ended early on request; the file holds whole records
};

// What a run shows while it writes. Both calls come on the run's own
// thread, between two records or after the close, and the run goes on only
// when they return, so an implementation may show the values at once and
// synchronously (as the dialog does) and may read GenSettings and RunState.
class RunProgress {
public:
    virtual ~RunProgress() = default;

    // A progress step: the bar position, the percent figure and the bytes
    // handed to the staging writer so far (RunState.bytesWritten). With 100
    // records or more the k-th step gives bar k - 1 and percent k (both
    // pass 100 for counts from 100 to 199); with fewer, every record takes
    // a step with bar (i - 1) * 100 / count and percent i * 100 / count.
    virtual void OnStep(int barPosition, int percent, std::int64_t bytesHandedOver) = 0;

    // The end of a run that opened its file, once, after the file is
    // closed: the bar and the percent go to 100. outcome and error are
    // those the run is about to store in RunState. A run that stops before
    // its file is open calls neither function.
    virtual void OnEnd(RunOutcome outcome, int error) = 0;
};

struct RunParamRecord {
    char path[260] = {}; // output path, zero-terminated
    // A path the run opens instead of path, for a front end whose paths
    // may be longer than path holds (the command line takes any the
    // system takes); null: path. It must outlive the run.
    const char* longPath = nullptr;
    // Where the run reports its steps and its end; none: nothing shown.
    // It must outlive the run.
    RunProgress* progress = nullptr;
    // The generator's key. Without one (the dialog's way) the run builds
    // a clock key when it starts; with one, the same settings and key make
    // the same file again.
    bool hasKey = false;
    std::uint64_t key[4] = {};
    // A descriptor already open for writing (standard output, say) that
    // the run writes to instead of opening path, and closes at its end as
    // it would its own file; -1 to open path.
    int outputFd = -1;
    // The run writes the records of a larger job from this one on
    // (0-based): after seeding, the generator skips the draws of the
    // records before it, so that the file is exactly that stretch of the
    // whole job's file. The record count in GenSettings is the run's own.
    // 0 (the dialog's way) is the whole job; a run refuses a value whose
    // draws do not fit in 64 bits.
    std::int64_t firstRecord = 0;
    // After a failed write (a full disk, a file-size limit), a file the
    // run opened itself is cut back to its last whole record before it is
    // closed, and RunState.bytesKept says what it holds. false (the
    // dialog's way): the file keeps every byte that reached it.
    bool cutToWholeRecords = false;
    // The file's data must reach the device before the run ends: synced
    // after the last write, before the close; a failed sync fails the run.
    bool syncBeforeClose = false;
};

// The longest output path the run record's own field holds, its
// terminating zero aside; longPath has no such limit.
constexpr std::size_t kMaxPathBytes = sizeof RunParamRecord::path - 1;

struct RunStateRecord {
    // 1 while the run has its file open.
    std::atomic<std::int32_t> running{0};
    // 1 from the start command until the worker's last act, whatever way
    // it ends; lets the dialog tell "not started yet" from "finished".
    std::atomic<std::int32_t> active{0};
    // Bytes handed to the staging writer by the current run.
    std::int64_t bytesWritten = 0;
    // Set to 1 from any thread, or from a signal handler, to end the run
    // early: the worker finishes the record in hand, writes what is staged
    // and closes the file (outcome Stopped); a worker still waiting for a
    // FIFO's reader gives up the open (Stopped, no file). PrepareRun
    // clears it.
    std::atomic<std::int32_t> stopRequested{0};
    // Set by the worker before it clears active; read after active is 0.
    RunOutcome outcome = RunOutcome::None;
    int error = 0; // errno of the failure, 0 on success
    // The bytes the file holds after a failed run with cutToWholeRecords
    // cut it back; -1 when there was no cut or its size cannot be told.
    std::int64_t bytesKept = -1;
};

extern RunParamRecord RunParam;
extern RunStateRecord RunState;

// Called by a start command just before it starts a worker: running 0,
// active 1, no stop request, no outcome yet, nothing kept.
void PrepareRun();

// Worker routines; param is the address of RunParam. Each returns 0 when
// the run has ended, with the outcome in RunState and active cleared.
DWORD TextRunThread(void* param);
DWORD CsvRunThread(void* param);
