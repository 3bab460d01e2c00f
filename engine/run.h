// A generation run: the record handed to the worker, the state the dialog
// watches, and the two worker routines.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/core/wintypes.h"

class CEdit;
class CProgressCtrl;

struct RunParamRecord {
    char path[260] = {};                  // output path, zero-terminated
    CEdit* bytesEdit = nullptr;           // bytes-written display
    CEdit* percentEdit = nullptr;         // percent display
    CProgressCtrl* progressBar = nullptr; // progress bar, range 0..100
    // The generator's key. Without one (the dialog's way) the run builds
    // a clock key when it starts; with one, the same settings and key make
    // the same file again.
    bool hasKey = false;
    std::uint64_t key[4] = {};
    // A descriptor already open for writing (standard output, say) that
    // the run writes to instead of opening path, and closes at its end as
    // it would its own file; -1 to open path.
    int outputFd = -1;
};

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
    // and closes the file (outcome Stopped). PrepareRun clears it.
    std::atomic<std::int32_t> stopRequested{0};
    // Set by the worker before it clears active; read after active is 0.
    RunOutcome outcome = RunOutcome::None;
    int error = 0; // errno of the failure, 0 on success
};

extern RunParamRecord RunParam;
extern RunStateRecord RunState;

// Called by a start command just before it starts a worker: running 0,
// active 1, no stop request, no outcome yet.
void PrepareRun();

// Worker routines; param is the address of RunParam. Each returns 0 when
// the run has ended, with the outcome in RunState and active cleared.
DWORD TextRunThread(void* param);
DWORD CsvRunThread(void* param);
