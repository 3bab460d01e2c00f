// The engine's one entry: a run takes a job (what to make), a target (where
// its bytes go and how they are keyed) and a control (who watches it, who
// may stop it, where its mode comes from) and gives back what came of it.
//
// A run owns everything it works with for its duration: its generator, its
// staging writer, its file. Two runs, on two threads of one process, share
// nothing but what their callers hand to both. The dialog's process-wide
// records (dialog_front/run_front.h) are a front over this entry, and so is
// every other front end: morvane-cli, verify and the part runs call it with
// values.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/char_mode.h"
#include "engine/job.h"
#include "engine/pace.h"
#include "engine/run_progress.h"
#include "engine/staging_block.h"

// The generator's key: four words, as the reference's array seeding takes.
using RunKey = std::array<std::uint64_t, 4>;

// Where a run's bytes go, and which bytes they are.
// The most threads a run makes records on, its own among them: more than
// the cores is allowed (a larger number only shares them out).
inline constexpr int kMostMakingThreads = 256;

struct RunTarget {
    // The file the run opens (made when missing, locked against a second
    // run, then emptied) when fd is -1; any length the system takes.
    std::string path;
    // A descriptor already open for writing (standard output, a pipe) that
    // the run writes to instead of opening path, and closes at its end as
    // it would its own file; -1 to open path. A regular file behind it is
    // locked as path's file would be, from before the first write until
    // after the close; one that another run holds ends the run at once
    // (OpenFailed, EBUSY), with the descriptor left open and untouched.
    int fd = -1;
    // Without a key (the dialog's way) the run builds a clock key when its
    // file is open; with one, the same job and key make the same file.
    std::optional<RunKey> key;
    // The run writes the records of a larger job from this one on
    // (0-based): after seeding, the generator skips the draws of the
    // records before it, so that the file is exactly that stretch of the
    // whole job's file; the job's record count is the run's own. 0 is the
    // whole job; a run refuses a value whose draws do not fit in 64 bits.
    std::int64_t firstRecord = 0;
    // After a failed write (a full disk, a file-size limit), a file the
    // run opened itself is cut back to its last whole record before it is
    // closed, and the result says what it holds. false (the dialog's way):
    // the file keeps every byte that reached it.
    bool cutToWholeRecords = false;
    // The file's data must reach the device before the run ends: synced
    // after the last write, before the close; a failed sync fails the run.
    bool syncBeforeClose = false;
    // The first staging block size the run asks for (see
    // StagingWriter::SetLargestRequest): a reader at the other end of a
    // pipe gets its first bytes only after one block is made.
    std::int32_t largestBlock = kLargestStagingRequest;
    // The threads that make the records, the run's own among them: 0 (the
    // default) for one per core the process may use, 1 to make every
    // record on the run's thread, and at most kMostMakingThreads whatever
    // is asked (more than the cores is allowed). The bytes are the same whatever the
    // number; the writes are made by a thread of their own either way.
    std::int32_t makingThreads = 0;
    // The bytes one making thread makes in a row before it jumps on past
    // the other threads' records; 0 for the engine's own choice (see
    // ChooseLayout). A test seam, so that small files cross many
    // stretches; the bytes are the same whatever it is.
    std::int64_t stretchBytes = 0;
    // The output's rate in bytes per second, or 0 for as fast as it goes:
    // every write is cut into pieces of at most Pace::PieceBytes() (a
    // 200th of a second's bytes, at most 1,000,000), each written on its
    // schedule, so that any second after the first holds the rate within
    // a percent. The bytes are the same either way.
    std::int64_t bytesPerSecond = 0;
    // Where a paced run reads the time and waits; null: the steady clock.
    // A test seam.
    Pace::Timer* paceTimer = nullptr;
    // How the staging block is obtained; null: StagingWriter::AllocateBlock.
    // A test seam for a machine short of memory.
    StagingAllocator allocator = nullptr;
};

// Who watches and steers a run. Each pointer, when set, must outlive the
// run.
struct RunControl {
    // Where the run reports its steps and its end; null: nothing shown.
    RunProgress* progress = nullptr;
    // Set to nonzero from any thread, or from a signal handler, to end the
    // run early: it finishes the record in hand, writes what is staged and
    // closes the file (Stopped); a run still waiting for a FIFO's reader
    // gives up the open (Stopped, no file). Null: never stopped.
    const std::atomic<std::int32_t>* stop = nullptr;
    // The mode of each record, read once per record and in record order,
    // so that a change applies from the next record (the dialog's radio
    // buttons during a run). Null: the job's mode for every record.
    const std::atomic<CharMode>* modes = nullptr;
};

// What came of a run.
struct [[nodiscard]] RunResult {
    RunOutcome outcome = RunOutcome::None;
    int error = 0; // errno of the failure, 0 on success
    // The failure was the sync of a target that asked for one
    // (syncBeforeClose): every byte was written, and the system did not
    // make them reach the device.
    bool syncFailed = false;
    // The run had its output open, and has closed it (also a descriptor
    // it was given). A run that ends before that leaves the target alone.
    bool opened = false;
    // Bytes handed to the staging writer; on Success and Stopped, every
    // one of them reached the file.
    std::int64_t bytesHandedOver = 0;
    // The bytes the file holds after a failed run on a file it opened
    // itself, cut back to whole records first when the target asks; -1
    // when its size cannot be told (a device, a FIFO), after a run that
    // ended whole, and for a descriptor the run was handed.
    std::int64_t bytesKept = -1;
};

// Makes the job's file on the calling thread. The run refuses (leaving
// the target alone) a job whose lengths break its rules (Job::RunFault),
// whatever its counts, or whose first record lies beyond 64-bit draws; a
// job that has nothing to make (Job::MakesNothing: no records, no fields,
// empty records) succeeds at once, equally without touching the target:
// nothing is opened, and no progress call is made.
// Otherwise it opens the target, seeds its generator from the key (or a
// clock key), skips the draws of the records before firstRecord, writes
// the records through its staging writer with a progress step where the
// rule above puts one, and ends, whatever happened, with the file closed
// and OnEnd called. The first failed write ends the records; a stop
// request is looked at between records, so a stopped file ends on a whole
// record.
RunResult Run(const Job& job, const RunTarget& target, const RunControl& control);
