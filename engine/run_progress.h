// How a run ends and what it shows while it writes: the part of a run a
// front end implements, apart from the run's entry, so that the engine's
// own progress steps and a front end's display need no more than this.
#pragma once

#include <cstdint>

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

// What a run shows while it writes. Every call comes on the run's own
// thread, and the run goes on only when it returns, so an implementation
// may show the values at once and synchronously (as the dialog does).
class RunProgress {
public:
    virtual ~RunProgress() = default;

    // The file is open and its records are about to begin; steps follow.
    // A run that stops before its file is open calls none of these.
    virtual void OnOpen() {}

    // A progress step: the bar position, the percent figure and the bytes
    // handed to the staging writer so far. With 100 records or more the
    // k-th step gives bar k - 1 and percent k (both pass 100 for counts
    // from 100 to 199); with fewer, every record takes a step with bar
    // (i - 1) * 100 / count and percent i * 100 / count. A step comes
    // once every block the run handed to its writing thread before the
    // step's record has been written, so a run whose write fails shows
    // exactly the steps before the flush that failed.
    virtual void OnStep(int barPosition, int percent, std::int64_t bytesHandedOver) = 0;

    // The end of a run that opened its file, once, after the file is
    // closed: the bar and the percent go to 100. outcome and error are
    // those the run is about to return.
    virtual void OnEnd(RunOutcome outcome, int error) = 0;
};
