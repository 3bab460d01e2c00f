// verify: a file, or the files of a job's parts, checked against the job
// that makes it, and the verdict told. The comparing is verify_compare.h's,
// the set of parts verify_parts.h's; this is what the user is told.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/options.h"
#include "cli/verify_compare.h"

// Checks job.output ("-": standard input) against the job, with the
// progress line on a terminal unless job.quiet; prints the result (a match
// only without job.quiet) on standard output and trouble on standard
// error. Returns the exit status of VerifyResult.
//
// With job.files, checks each file against its own part instead, every
// one of them, and ends with a line that tells whether all match or which
// parts differ (the first difference first); a part whose file does not
// exist differs. Exit 2 when a file could not be read, else 1 when a part
// differs, else 0.
int VerifyJob(const CliJob& job);

// verify's result as JSON, for standard output: outcome ("match",
// "differs", "shorter", "longer" or "error"), exit_status, bytes compared,
// path, and for a difference a "difference" object: offset (from 0),
// record (of the whole job, from 1), field (CSV; null on a comma or line
// end, absent for TEXT), expected and found (the bytes shown, as text with
// non-UTF-8 bytes as U+FFFD); for an error, "error". With part (a check of
// every part's file), the part's number after the path, and the outcome
// of a part whose file does not exist is "missing".
std::string VerifyJson(const CliJob& job, const VerifyResult& result,
                       std::optional<std::int64_t> part = std::nullopt);
