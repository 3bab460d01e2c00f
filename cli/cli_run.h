// Running a checked job: the engine's own run, on this thread, with the
// key told, progress on a terminal and an end the user can act on.
#pragma once

#include <string>

#include "cli/options.h"

// What --dry-run prints: the record length, the data size as the dialog's
// display shows it, and the bytes, one per line; with --size, first the
// records that fit.
std::string DryRunText(const CliJob& job);

// The data size as the dialog's display shows it ("256M 000K 000"); from
// 10^15 bytes on, where that display has no units left, the bytes in digit
// groups, so that a dry run never prints an empty size.
std::string DataSizeText(std::int64_t bytes);

// What --size came to, for a job that has one: "--size 1K: 3 records of
// 256 bytes, 768 bytes of 1,000".
std::string SizeText(const CliJob& job);

// Writes text to standard output and flushes it. False, after a message on
// standard error, when that failed (a full device, a closed stream): the
// report was not delivered, and the program must not end as a success.
bool WriteReport(const std::string& text);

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
