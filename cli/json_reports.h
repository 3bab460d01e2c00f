// What --json makes of the reports that are not a run's end: a dry run
// and a refused command line. Each is one JSON object on one line, so a
// script reads every answer of the program the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/options.h"

// The dry run as JSON, for standard output: the command, records, record
// length, record bytes, bytes and the data size as the dialog shows it;
// with --size the size given and its bytes; with --parts the part's
// number, first record (counted from 1), records and byte range.
std::string DryRunJson(const CliJob& job);

// verify's result as JSON, for standard output: outcome ("match",
// "differs", "shorter", "longer" or "error"), exit_status, bytes compared,
// path, and for a difference a "difference" object: offset (from 0),
// record (of the whole job, from 1), field (CSV; null on a comma or line
// end, absent for TEXT), expected and found (the bytes shown, as text with
// non-UTF-8 bytes as U+FFFD); for an error, "error". With part (a check of
// every part's file), the part's number after the path, and the outcome
// of a part whose file does not exist is "missing".
struct VerifyResult;
std::string VerifyJson(const CliJob& job, const VerifyResult& result,
                       std::optional<std::int64_t> part = std::nullopt);

// A usage error as {"outcome":"usage","exit_status":2,"error":"..."}.
std::string UsageErrorJson(const std::string& message);

// True when the command line asks for --json (an argument that is exactly
// "--json").
bool AsksForJson(int argc, const char* const argv[]);
