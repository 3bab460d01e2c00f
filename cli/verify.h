// verify: a file, or the files of a job's parts, checked against the job
// that makes it, and the verdict told. The comparing is verify_compare.h's,
// the set of parts verify_parts.h's; this is what the user is told.
#pragma once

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
