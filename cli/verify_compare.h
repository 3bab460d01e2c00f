// Comparing a file with the job that makes it: every byte compared with
// the bytes that the engine's own run gives for the same options and key,
// and the place of the first difference in the job's terms.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/parts.h"

struct VerifyResult {
    VerifyResult() = default;
    VerifyResult(int status, std::string text) : exitStatus(status), message(std::move(text)) {}

    // kExitSuccess: the file is the job's, byte for byte; kExitRunFailed:
    // it differs, is shorter or is longer; kExitUsage: the file could not
    // be read, or the job could not be made.
    int exitStatus = kExitUsage;
    // One line ending in a newline that says which, and for a difference
    // where: the byte offset in the file (from 0), the record of the whole
    // job (from 1), for CSV the field, and the bytes expected and found.
    std::string message;
    // The same for a script: "match", "differs", "shorter", "longer" or
    // "error"; the bytes compared; for the three kinds of difference the
    // byte offset where it is (from 0, in the file) and the bytes expected
    // and found there (either may be empty at an end).
    std::string outcome = "error";
    std::int64_t compared = 0;
    std::int64_t offset = -1;
    std::string expected;
    std::string found;
};

// Reads fd to its end alongside the bytes of the job (or of its part),
// which the engine's run makes on a second thread into a pipe: constant
// memory whatever the size. Stops at the first difference. name is what
// the message calls the file; progress, when set, is called on this
// thread with the bytes compared so far, after every chunk. fd is not
// closed. The run is the check's own: checks and runs in other threads
// go on beside it.
VerifyResult VerifyDescriptor(const CliJob& job, int fd, const std::string& name,
                              const std::function<void(std::int64_t)>& progress = {});

// Opens path ("-": standard input) as a check does, refusing a file that
// a run is writing, checks it as VerifyDescriptor does and closes what it
// opened; nothing is printed. openError is the errno of an open that
// failed, or 0.
VerifyResult VerifyPath(const CliJob& job, const std::string& path,
                        const std::function<void(std::int64_t)>& progress, int& openError);

// Where byte offset (from the start of the part) falls in the job's
// layout: "record 5, character 3" or "record 5, line end" for TEXT;
// "record 5, field 2, character 1", "record 5, comma after field 2" or
// "record 5, line end" for CSV; "header line, byte 3" in a CSV header.
// Records are counted in the whole job.
std::string DescribeOffset(const CliJob& job, const PartRange& part, std::int64_t offset);

// bytes in double quotes, printable ASCII as it is except '"' and '\',
// which get a backslash; "\r", "\n", "\t", and "\xHH" for every other byte.
std::string QuoteBytes(std::string_view bytes);

// "NAME: WHAT" and a newline: a verdict's line.
std::string Verdict(const std::string& name, const std::string& what);

// "the job", or "part 1 of 4 (records 251 to 500) of the job".
std::string Whose(const PartRange& part);
