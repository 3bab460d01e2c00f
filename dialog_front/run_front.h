// The dialog's front over the engine: the process-wide run record handed to
// a worker, the run state the dialog watches, and the two worker routines
// that read GenSettings and the run record, call Run with their values and
// put what came of it into RunState. The dialog and these records meet
// without passing anything else, as a dialog of this shape does; every
// other front end calls Run itself. The records live here, over the
// engine, so that the engine keeps no record of a job or a run and takes
// all that a run needs as arguments.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/run.h"

// The characters the dialog's path fields take; the run record's path has
// room for that many at the four bytes of UTF-8 the widest takes.
constexpr std::size_t kRunPathChars = 260;

struct RunParamRecord {
    char path[kRunPathChars * 4 + 1] = {}; // output path in UTF-8, zero-terminated
    // Where the run reports its steps and its end (the dialog's displays);
    // none: nothing shown. It must outlive the run.
    RunProgress* progress = nullptr;
};

struct RunStateRecord {
    // 1 while the run has its file open.
    std::atomic<std::int32_t> running{0};
    // 1 from the start command until the worker's last act, whatever way
    // it ends; lets the dialog tell "not started yet" from "finished".
    std::atomic<std::int32_t> active{0};
    // Bytes handed to the staging writer by the current run, as of its
    // last progress step, and all of them once it has ended. After a
    // failed write it can be more than the file holds (bytesInFile).
    std::int64_t bytesHandedOver = 0;
    // Set to 1 from any thread to end the run early (RunControl::stop).
    // PrepareRun clears it.
    std::atomic<std::int32_t> stopRequested{0};
    // Set by the worker before it clears active; read after active is 0.
    RunOutcome outcome = RunOutcome::None;
    int error = 0; // errno of the failure, 0 on success
    // After a failed write: the bytes the file holds (fewer than those
    // handed over, which a failure leaves partly staged), or -1 when that
    // cannot be told (a device); -1 after any other end.
    std::int64_t bytesInFile = -1;
    // The system's code of that failure (platform::SystemError::code).
    unsigned long errorCode = 0;
};

extern RunParamRecord RunParam;
extern RunStateRecord RunState;

// Copies path and a terminating zero into the run record. Returns false,
// leaving an empty path, when path does not fit or holds a zero byte.
[[nodiscard]] bool SetRunPath(RunParamRecord& param, std::string_view path);

// Called by a start command just before it starts a worker: running 0,
// active 1, no stop request, no outcome yet.
void PrepareRun();

// The routines a start command hands platform::StartWorker, run on the
// worker thread; param is the address of RunParam. Each runs the job
// that GenSettings holds for its kind, with a clock key, reading the
// kind's mode once per record (so the radio buttons apply during a run),
// and returns 0 when the run has ended, with the outcome in RunState and
// active cleared. running is 1 from the file's open to the end; a run that
// ends before its open leaves bytesHandedOver as it was.
std::uint32_t TextWorkerRoutine(void* param);
std::uint32_t CsvWorkerRoutine(void* param);
