// plan: its help, its options beside the job's own, and the checks of
// what it is given. The key changes no part's records or bytes; it is
// taken so that the same job options serve plan, the parts and verify.
#include "cli/command_options.h"

#include "cli/parts.h"

namespace {

// The zero-padding shown here comes from PartFileName, which pads to the width of the last part's
// number: 16 parts end at 15, hence two digits. The text has to change along with PartFileName and
// PlanText.
std::string Examples() {
    return R"(
Examples:
  morvane-cli plan csv --records 10000000 --parts 16 data.csv
      which records and bytes each of 16 parts holds, and its file name
      (data.csv.00 to data.csv.15: they sort in order)
  morvane-cli plan csv --records 10000000 --parts 16 --names data.csv
      the 16 file names alone, one a line, part 0 first
  morvane-cli plan text --parts 4 --json
      one JSON object a part, one a line (JSON Lines)

The table's numbers are plain: part from 0, first_record from 1 (as
lines are counted), first_byte and last_byte the part's bytes in the whole
file, counted from 0. The parts joined in the order listed are the file.
--key and --seed are taken and change nothing here, so that the job's
options can be given as they are to plan, to every part and to verify.
Exit status: 0 the plan was printed, 1 standard output could not be
written, 2 bad usage.
)";
}

void AddOptions(CLI::App& command, OptionTexts& texts) {
    // Kept as typed; Read converts it, since its upper limit is the job's record count.
    command.add_option("--parts", texts.parts, "the number of parts to split the job into")
        ->type_name("N")
        ->required();
    CLI::Option* json =
        AddFlag(command, "--json", texts.json, "one JSON object a part, one a line (JSON Lines)");
    // PlanText tests names before json, so without this exclusion --json would be dropped silently
    // when both are given.
    AddFlag(command, "--names", texts.names,
            "print the parts' file names alone, one a line, part 0 first")
        ->excludes(json);
    command.add_option("FILE", texts.output,
                       "the whole file's name; the parts' names are FILE.K, K zero-padded "
                       "(default: part)");
}

void Read(Checker& check, const OptionTexts& texts, CliJob& job) {
    // Only a FILE left out gets the default; one given as "" stays empty and is refused below.
    job.output = check.Given("FILE") ? texts.output : "part";
    // Needs job.records to be set already: with 10 records, --parts 10 passes and --parts 11 is
    // refused. job.part stays 0, as PlanJob goes through all the parts itself.
    if (check.Clean())
        check.Refuse(ReadPartCount(texts.parts, job));
    // An empty base would give names such as ".0".
    if (check.Clean() && job.output.empty())
        check.Refuse("FILE: the path is empty");
}

} // namespace

// The values are matched by position, so their order must follow CommandOptions.
const CommandOptions kPlanCommand = {
    CliCommand::Plan,
    "plan",
    "list the parts of a job split into N",
    "--parts N [FILE]",
    "Lists the parts of a job split into parts: each part's first record, record count, range "
    "of bytes in the whole file and a file name that sorts in order. Each kind lists its "
    "options: morvane-cli plan text --help, plan csv --help.",
    Examples,
    AddOptions,
    nullptr,
    Read,
};
