// Running a checked job: the engine's own run, on this thread, with the
// key told, progress on a terminal and an end the user can act on.
#pragma once

#include <string>

#include "cli/options.h"

// What --dry-run prints: the record length, the data size as the dialog's
// display shows it, and the bytes, one per line.
std::string DryRunText(const CliJob& job);

// Runs the job and returns the exit status: kExitSuccess when the file was
// written whole, kExitRunFailed when the run failed, kExitUsage when
// standard output was asked for but is a terminal (nothing written), and
// kExitInterrupted after an interrupt stopped the run cleanly. Messages go
// to standard error; with job.quiet only errors do.
int RunJob(const CliJob& job);
