// The command line of morvane-cli. Everything a job needs is read and
// checked here, before anything is opened, so that a refused command line
// leaves every file as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/gen_settings.h"

enum class JobKind { Text, Csv };

// One job, with the dialog's defaults.
struct CliJob {
    JobKind kind = JobKind::Text;
    std::int64_t records = 1000000;
    std::int64_t length = 254;    // TEXT: characters in a record, before CR LF
    std::int64_t fields = 32;     // CSV: fields in a record
    std::int64_t fieldLength = 8; // CSV: characters in a field
    CharMode mode = CharMode::Alphanumeric;
    bool hasKey = false; // --seed or --key was given
    std::uint64_t key[4] = {};
    bool quiet = false;
    bool dryRun = false;
    std::string output; // a path, or "-" for standard output

    // Bytes in one record, CR LF included, and in the whole file. Both fit
    // in 64 bits for every job that ParseCommandLine accepts.
    std::int64_t RecordBytes() const;
    std::int64_t FileBytes() const;
};

// What a command line comes to: a job to run, or an exit status with the
// texts to print first (help on standard output, a refusal or a usage
// error on standard error, each ending in a newline).
struct ParsedCommandLine {
    bool run = false;
    int exitStatus = 0;
    std::string out;
    std::string err;
    CliJob job;
};

// Exit statuses.
constexpr int kExitSuccess = 0;
constexpr int kExitRunFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// The longest output path a run record holds (its terminating zero aside).
constexpr std::size_t kMaxPathBytes = 259;

ParsedCommandLine ParseCommandLine(int argc, const char* const argv[]);

// A plain decimal number in [min, max]: ASCII digits only, with one
// leading '-' allowed only when min < 0; no spaces, no '+', no other
// characters. Nothing otherwise.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t min,
                                             std::int64_t max);

// A key word: a plain decimal number from 0 to 18446744073709551615.
std::optional<std::uint64_t> ParseKeyWord(std::string_view text);
