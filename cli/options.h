// The command line of morvane-cli. Everything a job needs is read and
// checked here, before anything is opened, so that a refused command line
// leaves every file as it was. Each command's options and help live in a
// file of their own (make_options.cpp, verify_options.cpp,
// plan_options.cpp, over the job's options in job_options.cpp); this
// header is what the rest of the program sees of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The readers of the options' numbers, which the part options use too.
#include "cli/numbers.h"
#include "engine/job.h"
#include "engine/run.h"

// What the command line asks for, which main dispatches on: a TEXT or a
// CSV file to make (or, with --dry-run, to describe), a file to check
// against its job, or the parts of a job to list. None when there is
// nothing to run (help, --version, a refusal).
enum class CliCommand { None, Text, Csv, Verify, Plan };

// The engine's job (with the dialog's defaults) and what the command line
// adds to it. Every job that ParseCommandLine accepts has no FileFault,
// so its sizes fit in 64 bits.
struct CliJob : Job {
    // --seed or --key; none when neither was given, and a run then draws
    // a fresh one.
    std::optional<RunKey> key;
    bool quiet = false;
    bool dryRun = false;
    bool json = false;     // --json: the end summary as one JSON object
    bool progress = false; // --progress: progress even when not on a terminal
    bool fsync = false;    // --fsync: the data reaches the disk before success
    // --threads N: the threads that make the records; 0 (not given) for
    // one per core the process may use.
    std::int32_t threads = 0;
    // --rate as given and in bytes per second; 0 (no --rate): as fast as
    // the output takes them.
    std::string rateText;
    std::int64_t rate = 0;
    // --size as given and in bytes; records is then the most that fit.
    std::string sizeText;
    std::int64_t sizeBytes = -1; // -1: no --size
    // The file to make, check or name the parts after: a path, or "-" for
    // standard output (standard input for verify). For plan, the whole
    // file's name that the parts' names are made from.
    std::string output;
    // --parts N --part K: the job is split into N parts and this makes
    // (or checks) part K alone; 1 and 0 for the whole job.
    std::int64_t parts = 1;
    std::int64_t part = 0;
    // verify --parts N without --part: the N parts' files, part 0's first,
    // each checked against its own part; empty otherwise.
    std::vector<std::string> files;
    bool names = false; // plan --names: the parts' file names alone
};

// What a command line comes to: a command with its job, or (command None)
// an exit status with the texts to print first (help on standard output,
// a refusal or a usage error on standard error, each ending in a newline).
struct ParsedCommandLine {
    CliCommand command = CliCommand::None;
    int exitStatus = 0;
    std::string out;
    std::string err;
    CliJob job;

    bool Runs() const { return command != CliCommand::None; }
};

// Exit statuses.
constexpr int kExitSuccess = 0;
constexpr int kExitRunFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitHangUp = 129;      // 128 + SIGHUP
constexpr int kExitInterrupted = 130; // 128 + SIGINT
constexpr int kExitTerminated = 143;  // 128 + SIGTERM
// A reader of standard output that went away, where no SIGPIPE ends the
// program (Windows): the status a POSIX shell gives a filter it ended.
constexpr int kExitBrokenPipe = 141; // 128 + SIGPIPE

// The longest OUTPUT the system opens, its terminating zero aside, in the
// system's own units (platform::PathLength): 4,095 bytes on Linux, 32,767
// UTF-16 units on Windows.
extern const std::size_t kLongestOutput;

// The columns help is wrapped to when standard output is no console or
// its width cannot be told.
constexpr std::size_t kHelpColumns = 80;
// The columns help is wrapped to on a console consoleColumns wide (0: no
// console, or its width unknown).
std::size_t HelpColumns(int consoleColumns);

// "morvane-cli verify ..." is read as the job after "verify", with FILE
// for OUTPUT, without --dry-run and with the key required; "morvane-cli
// plan ..." as the job after "plan", with --parts and no --part, the key
// not needed. Help comes with its lines broken to fit in helpColumns.
ParsedCommandLine ParseCommandLine(int argc, const char* const argv[],
                                   std::size_t helpColumns = kHelpColumns);
