// The commands that make a file, text and csv: their help, their options
// beside the job's own, and the checks of what they are given.
#include "cli/command_options.h"

#include "cli/parts.h"
#include "cli/progress_text.h"
#include "engine/digit_groups.h"
#include "engine/pace.h"
#include "engine/run.h"
#include "platform/core/system_io.h"

namespace {

// The first example is the default job, told in the job's own figures.
std::string Examples() {
    // A default-constructed Job supplies the count, length and size, so the first example follows
    // the defaults when they change.
    const Job job;
    // The division drops the remainder, so the size is told in whole millions of bytes, rounded
    // down: 1,999,999 bytes would read as 1 MB.
    return "\nExamples:\n  morvane-cli text out.txt\n      " + DigitGroups(job.records) +
           " lines of " + std::to_string(job.length) + " letters and digits (" +
           std::to_string(job.FileBytes() / 1000000) + " MB)" + R"(
  morvane-cli csv --records 3460208 --seed 1700000000 data.csv
      a 1 GB CSV file, made again byte for byte by the same command
  morvane-cli csv --records 3460208 - | gzip > data.csv.gz
      the same kind of file, compressed on the way
  morvane-cli text --length 1000 --chars digits --dry-run out.txt
      the record length and size, without writing anything
  morvane-cli text --seed 1700000000 --parts 4 --part 0 out.txt.0
      the first of four parts that, made anywhere and joined, are the file
  morvane-cli csv --size 10G --json data.csv
      as many records as fit in 10 GiB (10G and 10GiB are 10,737,418,240
      bytes, 10GB is 10,000,000,000), and the end as a JSON object
  morvane-cli csv --size 10G --newline lf --header - | duckdb -c "..."
      LF line ends and a line of column names, as Linux data tools and
      databases read a CSV file from standard input
  morvane-cli text --rate 100M --size 10G - | nc host 9000
      a stream into a socket at 100 MiB a second

The key of every run is printed on standard error; --key with it makes the
same file again. Exit status: 0 the file was written whole, 1 the run
failed (its file is cut back to whole records) or another process is
using the file, 2 bad usage (nothing was touched), 129, 130 or 143 stopped
by SIGHUP, SIGINT or SIGTERM (the file ends on a whole record).
)";
}

// Runs for text and for csv on each parse, and again in CommandsWith on a throwaway parser that
// only looks up who has an option, so it must do nothing but register. The parser writes into
// texts by reference: texts has to outlive the parse.
void AddOptions(CLI::App& command, OptionTexts& texts) {
    CLI::Option* quiet = AddFlag(command, "--quiet", texts.quiet, "print nothing but errors");
    command
        .add_option("--parts", texts.parts,
                    "split the job into N parts of whole records, with --part (the key must be "
                    "given)")
        ->type_name("N");
    // The range depends on --parts, so it cannot be checked while the words are parsed; Read does
    // it once both texts are known. The type name is also what CommandLineSlip prints when the
    // value is missing: "give --part K".
    command
        .add_option("--part", texts.part,
                    "the part to make, 0 to N-1: the N parts joined in order are the whole job")
        ->type_name("K");
    AddFlag(command, "--dry-run", texts.dryRun,
            "print the record length and the size; write nothing");
    AddFlag(command, "--fsync", texts.fsync,
            "make the file's data reach the disk before the run counts as a success, as dd "
            "conv=fsync does (the time and MB/s include it); a failed sync is a failed run");
    // A refused command line does not rely on this field: UsageText looks for --json in argv
    // itself, so errors found before or during the parse come out as JSON too.
    AddFlag(command, "--json", texts.json,
            "end with one JSON object on standard error in place of the messages");
    command
        .add_option("--rate", texts.rate,
                    "write at most RATE bytes a second, in writes of at most " +
                        DigitGroups(Pace::kLargestPiece) +
                        " bytes (to a file, a pipe, a socket); the suffixes of --size: 100M, 1GB")
        ->type_name("RATE");
    command
        .add_option("--threads", texts.threads,
                    "make the records on N threads, 1 to " + std::to_string(kMostMakingThreads) +
                        ", more than the cores too (default: one per core this process may "
                        "use); the file is the same whatever N")
        ->type_name("N");
    // The exclusion works both ways in CLI11: --quiet with --progress is a usage error in either
    // order.
    AddFlag(command, "--progress", texts.progress,
            "show progress when standard error is not a terminal too: a plain line at the "
            "first percent done " +
                std::to_string(kProgressReportSeconds) + " seconds or more after the last")
        ->excludes(quiet);
    // A name without dashes makes this a positional, which StrayWord looks up to say what the
    // command takes. Being required does not rule out an empty argument, so Read checks for that.
    command.add_option("OUTPUT", texts.output, "file to write, or - for standard output")
        ->required();
}

// Called after the job's shape is read and before its size and key. What it stores counts only if
// the checker is still clean at the end; otherwise ParseJobCommandLine returns without the job.
void ReadNumbers(Checker& check, const OptionTexts& texts, CliJob& job) {
    job.threads =
        std::int32_t(check.Number("--threads", texts.threads, 1, kMostMakingThreads, job.threads));
    if (check.Given("--rate")) {
        const auto rate = ParseSize(texts.rate);
        // ParseSize accepts zero, so "0" and "0K" get past it and are refused by the lower bound
        // here.
        if (!rate || *rate < 1)
            check.Refuse("--rate: '" + texts.rate +
                         "' is not a rate: give the bytes per second, 1 or more, as a whole "
                         "number with or without a suffix of --size (100M, 1GB)");
        else {
            // Bytes per second: "100M" gives 100 * 1,048,576 = 104,857,600, while "1GB" gives
            // 1,000,000,000.
            job.rate = *rate;
            job.rateText = texts.rate;
        }
    }
}

void Read(Checker& check, const OptionTexts& texts, CliJob& job) {
    job.output = texts.output;
    // The result goes to Refuse whether or not the part options were in order, so the Clean() test
    // that follows decides if the path is looked at.
    if (check.Clean())
        check.Refuse(ReadPartOptions(check.Given("--parts"), texts.parts, check.Given("--part"),
                                     texts.part, job));
    if (!check.Clean())
        return;
    if (job.output.empty())
        check.Refuse("OUTPUT: the path is empty");
    else if (platform::PathLength(job.output) > kLongestOutput)
        check.Refuse("OUTPUT: the path is longer than " + DigitGroups(kLongestOutput) + " " +
                     platform::PathUnits());
    else if (job.output.find('\0') != std::string::npos)
        check.Refuse("OUTPUT: the path holds a zero byte");
}

} // namespace

// The empty word makes this the command ParseCommandLine falls back on when the first argument is
// neither verify nor plan. Text stands for both kinds here; ParseJobCommandLine turns it into Csv
// when the csv subcommand was parsed. It also compares this object's address to decide whether to
// list the other commands in the help, so a copy would not behave the same.
const CommandOptions kMakeCommand = {
    CliCommand::Text,
    "",
    "",
    "OUTPUT",
    "Makes large files of random test data: TEXT records of random characters, or CSV records "
    "of fixed-width fields. The same engine and the same bytes as the MORVANE dialog. Each "
    "command lists its own options: morvane-cli text --help, csv --help, verify text --help, "
    "plan csv --help.",
    Examples,
    AddOptions,
    ReadNumbers,
    Read,
};
