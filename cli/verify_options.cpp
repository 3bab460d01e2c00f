// verify: its help, its options beside the job's own, and the checks of
// what it is given: one file, or the files of every part, and the key.
#include "cli/command_options.h"

#include "cli/parts.h"
#include "engine/digit_groups.h"

namespace {

// Supplies the verify command with its help, its options and its reading of them, tied together by
// the table at the end. AddOptions binds the option variables to the fields of an OptionTexts, and
// Read later turns those texts into a CliJob. Read goes on only while the Checker is clean, so the
// first fault found keeps the later checks from adding theirs.
std::string Examples() {
    return R"(
Examples:
  morvane-cli verify text --seed 1700000000 out.txt
      checks out.txt against the file that "text --seed 1700000000" makes
  morvane-cli verify csv --records 3460208 --key 1,2,3,4 - < data.csv
      the same from standard input
  morvane-cli verify text --key 1,2,3,4 --parts 4 --part 2 out.txt.2
      checks one part of a job split into four
  morvane-cli verify text --key 1,2,3,4 --parts 4 out.txt.0 out.txt.1 out.txt.2 out.txt.3
      checks each of the four parts against its own part, and tells which
      ones to make again

Give the options the file was made with. The first byte that differs is
told with its offset (counted from 0) and its record (counted from 1).
Given every part's file, verify checks them all and names the parts to
make again; a missing file is such a part.
Exit status: 0 the file matches (every part does), 1 it differs (a part
does), 2 bad usage, a file that cannot be read or that a run is writing,
or too little memory or too few threads to make the job's bytes.
)";
}

void AddOptions(CLI::App& command, OptionTexts& texts) {
    // The job's key options, which a check cannot do without.
    for (const char* name : {"--key", "--seed"}) {
        // get_option throws when the name is unknown, so --key and --seed must already be
        // registered on the command when this runs.
        CLI::Option* key = command.get_option(name);
        // description() replaces the whole text, so the present one is read back and the note
        // added to its end.
        key->description(key->get_description() +
                         " (verify needs --key or --seed: the key the file was made with)");
    }
    AddFlag(command, "--quiet", texts.quiet, "print nothing but a difference or an error");
    command
        .add_option("--parts", texts.parts,
                    "the job is split into N parts of whole records: with --part, one part's "
                    "FILE; without, the N parts' files")
        ->type_name("N");
    command.add_option("--part", texts.part, "the part to check, 0 to N-1")->type_name("K");
    AddFlag(command, "--json", texts.json,
            "print the result as one JSON object on standard output in place of the message "
            "(with the parts' files, one a part, one a line)");
    // required() is what lets Read take texts.files.front() without testing for an empty list.
    command
        .add_option("FILE", texts.files,
                    "file to check, or - for standard input; with --parts N and no --part, the "
                    "N parts' files in order, part 0 first")
        ->required();
}

void Read(Checker& check, const OptionTexts& texts, CliJob& job) {
    job.output = texts.files.front();
    if (!check.Clean())
        return;
    // --parts N without --part checks the files of all N parts.
    if (check.Given("--parts") && !check.Given("--part")) {
        // The count has to be accepted before job.parts is compared with the number of files
        // below.
        check.Refuse(ReadPartCount(texts.parts, job));
        // The files are matched by position: CheckParts takes files[K] for part K. With --parts 4
        // and three files, job.files is left alone and the refusal ends its count with "(3
        // given)".
        if (check.Clean() && std::int64_t(texts.files.size()) == job.parts)
            job.files = texts.files;
        else if (check.Clean())
            check.Refuse("verify --parts " + DigitGroups(job.parts) + ": give the " +
                         DigitGroups(job.parts) + " parts' files in order, part 0 first (" +
                         DigitGroups(std::int64_t(texts.files.size())) +
                         " given), or --part K and one file");
    } else if (texts.files.size() > 1) {
        check.Refuse("FILE: give one file, or with --parts N and no --part the N parts' files");
    } else {
        // Reached with one file at most, also when --part comes without --parts, so both given
        // flags are passed on.
        check.Refuse(ReadPartOptions(check.Given("--parts"), texts.parts, check.Given("--part"),
                                     texts.part, job));
    }
    if (check.Clean() && !job.key)
        check.Refuse("verify: give the key the file was made with, by --key or --seed");
    // An empty argument still counts as a file above, so "" among four parts' files passes the
    // count and is refused only here.
    for (const std::string& file : texts.files)
        if (check.Clean() && file.empty())
            check.Refuse("FILE: the path is empty");
}

} // namespace

// The initialisers are positional and must follow the member order of CommandOptions. The
// functions above are local to this file and are reached from elsewhere only through this table.
const CommandOptions kVerifyCommand = {
    CliCommand::Verify,
    "verify",
    "check a file against the job that makes it",
    "(--key K0,K1,K2,K3 | --seed T) FILE...",
    "Checks that a file is byte for byte the one that a job with its key makes, regenerating "
    "the job alongside the file. Each kind lists its options: morvane-cli verify text --help, "
    "verify csv --help.",
    Examples,
    AddOptions,
    nullptr,
    Read,
};
