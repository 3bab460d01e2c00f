// Running a checked job: the engine's own run, on this thread, with its
// key, a target and a control built from the command line, and progress
// on a terminal or in a log. What the program tells before and after the
// run is job_report.h's.
#pragma once

#include "cli/options.h"

// Runs the job and returns the exit status: kExitSuccess when the file was
// written whole, kExitRunFailed when the run failed (a failed close
// included), kExitUsage when standard output was asked for but is a
// terminal (nothing written), and kExitInterrupted, kExitTerminated or
// kExitHangUp after SIGINT, SIGTERM or SIGHUP stopped the run cleanly.
// Messages go to standard error; with job.quiet only errors do, and with
// job.json one JSON object in place of the messages.
int RunJob(const CliJob& job);

// What text and csv do: with job.dryRun, print what the job would make
// (as text, or with job.json as JSON) on standard output and return
// kExitSuccess, or kExitRunFailed when it did not arrive; otherwise
// RunJob.
int MakeJob(const CliJob& job);
