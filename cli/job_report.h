// What morvane-cli tells of a job it makes or plans, as text or, with
// --json, as JSON: a dry run and a plan on standard output; before a run
// what --size came to and the key, or why the run is refused; and at its
// end what reached the file and the exit status that says so, on standard
// error. The run itself is cli_run.h's: it builds the job's target and
// control, runs it and hands over what came back.
#pragma once

#include <cstdint>
#include <string>

#include "cli/options.h"
#include "engine/run.h"
#include "platform/core/run_signals.h"

// Writes text to standard output and flushes it. False, after a message on
// standard error, when that failed (a full device, a closed stream): the
// report was not delivered, and the program must not end as a success.
bool WriteReport(const std::string& text);

// A dry run.

// The data size as the dialog's display shows it ("256M 000K 000"); from
// 10^15 bytes on, where that display has no units left, the bytes in digit
// groups, so that a dry run never prints an empty size.
std::string DataSizeText(std::int64_t bytes);

// What --size came to, for a job that has one: "--size 1K: 3 records of
// 256 bytes, 768 bytes of 1,000".
std::string SizeText(const CliJob& job);

// What --dry-run prints: the record length, the data size as the dialog's
// display shows it, and the bytes, one per line; with --size, first the
// records that fit; with --parts, the part's lines (PartDryRunText).
std::string DryRunText(const CliJob& job);

// The dry run as JSON, for standard output: the command, records, record
// length, record bytes, bytes and the data size as the dialog shows it;
// with --size the size given and its bytes; with --parts the part's
// number, first record (counted from 1), records and byte range.
std::string DryRunJson(const CliJob& job);

// Prints the dry run, as text or with job.json as JSON, on standard
// output. Returns kExitSuccess, or kExitRunFailed when it did not arrive.
int TellDryRun(const CliJob& job);

// A plan: what an orchestrator needs to run a job in parts, without
// arithmetic of its own.

// base + "." + the part's number zero-padded to the width of the last
// one's, so that the names sort in the parts' order: "data.csv.07" for
// part 7 of 16, "data.csv.3" for part 3 of 4.
std::string PartFileName(const std::string& base, std::int64_t parts, std::int64_t part);

// The lines that list job.parts parts of the job, as PlanJob prints them,
// from part first to part last (both included). With job.json one JSON
// object a line; with job.names the file names alone; otherwise the table
// (its heading before part 0): the part, first_record (from 1), records,
// first_byte and last_byte (in the whole file, from 0), bytes and file.
std::string PlanText(const CliJob& job, std::int64_t first, std::int64_t last);

// Prints the plan of job.parts parts of the job on standard output, named
// after job.output. Returns kExitSuccess, or kExitRunFailed when standard
// output could not take it (said on standard error).
int PlanJob(const CliJob& job);

// A run. Each Tell writes to standard error and returns the exit status.

// No key could be drawn from the system's random source (errno error):
// kExitRunFailed, said in words even under --json, as nothing of the run
// began.
int TellKeyFailure(int error);

// Standard output was asked for, but the program was started without one:
// kExitRunFailed, told as a run that could not open its output.
int TellNoStandardOutput(const CliJob& job, const RunKey& key);

// A run refused before anything is touched, told as a refused command
// line is: the message, or under --json its object. kExitUsage.
int TellRefusal(const CliJob& job, const std::string& message);

// What a run says as it starts, unless job.quiet or job.json: what --size
// came to, and the key that makes the file again.
void TellRunStart(const CliJob& job, const RunKey& key);

// What a run handed back, and what came with it.
struct RunEnd {
    RunResult result;
    RunKey key{};
    double seconds = 0;
    // The first stop signal that came during the run, or None.
    platform::StopSignal signal = platform::StopSignal::None;
};

// Tells how the run ended: with job.json one JSON object (JsonSummary),
// otherwise a message (none for a success under job.quiet). Returns
// kExitSuccess when the file was written whole, kExitInterrupted,
// kExitTerminated or kExitHangUp when a stop signal came, kExitRunFailed
// otherwise; and kExitBrokenPipe, without a word, when the reader of
// standard output went away.
int TellRunEnd(const CliJob& job, const RunEnd& end);

// The figures of a run's end as its JSON tells them.
struct RunSummary {
    std::string outcome; // "success", "stopped", "disk-full", "write-failed",
                         // "open-failed", "no-memory" or "refused"
    int exitStatus = 0;
    std::int64_t bytes = -1;   // bytes that reached the file; -1: not known
    std::int64_t records = -1; // whole records among them; -1: not known
    double seconds = 0;
    RunKey key{};
    std::string path;   // OUTPUT as given, "-" for standard output
    std::string error;  // the system's reason for a failure, or empty
    std::string signal; // "SIGINT", "SIGTERM" or "SIGHUP" for a stopped run, or empty
};

// One line ending in a newline, e.g.
// {"outcome":"success","exit_status":0,"bytes":256,"records":1,
//  "seconds":0.012345,"mb_per_s":0.0,"key":[1,2,3,4],"path":"out.txt"}
// bytes and records are null when not known; error and signal appear only
// when not empty; mb_per_s is 0 before any time has passed. The key words
// are whole JSON numbers up to 2^64 - 1.
std::string JsonSummary(const RunSummary& summary);
