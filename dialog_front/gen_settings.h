// The generation settings: the one block that the dialog writes and its
// front's worker routines read (dialog_front/run_front.h), and the job it
// holds.
// Numbers are written only while no run is active; the two modes may
// change during a run and are read by the worker once per record, so they
// are atomic (a read sees the old or the new value). Only the dialog and
// its front use this block; every other front end hands Run a Job.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/char_mode.h"
#include "engine/job.h"

// The initialisers are the values the block holds at program start. They
// are not the default job (engine/job_defaults.h): the TEXT record length
// starts at 256, the default record's bytes with its CR LF, where the
// default job counts the 254 characters before them. No run ever sees the
// start values, since the dialog's opening writes every number from the
// default job's texts before a start button can be pressed. They are the
// block's own start state, written here rather than taken from the default
// job, so that a change of the default job cannot move them.
struct GenSettingsRecord {
    std::int64_t textRecordCount = 1000000;
    std::int64_t textRecordLength = 256;
    std::int64_t textDataSize = 0;
    std::atomic<CharMode> textMode{CharMode::Alphanumeric};
    std::int64_t csvRecordCount = 1000000;
    std::int64_t csvFieldCount = 32;
    std::int64_t csvFieldLength = 8;
    std::int64_t csvRecordLength = 0;
    std::int64_t csvDataSize = 0;
    std::atomic<CharMode> csvMode{CharMode::Alphanumeric};
};

// The process-wide settings.
extern GenSettingsRecord GenSettings;

// Puts every field of GenSettings back to its program-start value (the
// initialisers above, which are the only place those values are written).
void ResetGenSettings();

// Writes the count and lengths of job into the settings of its kind; the
// other kind's settings stay as they were.
void StoreJobShape(const Job& job, GenSettingsRecord& settings);
// StoreJobShape, then the record length and data size the displays show,
// and the mode.
void StoreJob(const Job& job, GenSettingsRecord& settings);
// The job the settings hold for kind, in the kind's mode as it stands.
Job StoredJob(const GenSettingsRecord& settings, JobKind kind);
