// The options are taken as text and converted here (by the readers of
// cli/numbers.h) rather than by the parser, because the rules are stricter
// than any library's defaults. Each refusal names the option and the
// values it takes, and a job whose file would not fit in 64 bits is
// refused as a whole.
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <limits>
#include <sstream>
#include <vector>

#include "cli/json_reports.h"
#include "cli/parts.h"
#include "engine/digit_groups.h"
#include "engine/job_defaults.h"
#include "platform/core/cores.h"

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

const char kMoreInformation[] = "Run with --help for more information.\n";

// The first example is the default job, told in the job's own figures.
std::string DefaultJobExample() {
    const Job job;
    return "\nExamples:\n  morvane-cli text out.txt\n      " + DigitGroups(job.records) +
           " lines of " + std::to_string(job.length) + " letters and digits (" +
           std::to_string(job.FileBytes() / 1000000) + " MB)";
}

const char kMoreExamples[] = R"(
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

The key of every run is printed on standard error; --key with it makes the
same file again. Exit status: 0 the file was written whole, 1 the run
failed (its file is cut back to whole records) or another run is writing
the file, 2 bad usage (nothing was touched), 129, 130 or 143 stopped by
SIGHUP, SIGINT or SIGTERM (the file ends on a whole record).
)";

const char kPlanExamples[] = R"(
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

const char kVerifyExamples[] = R"(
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

// The option texts as given, before conversion.
struct OptionTexts {
    std::string records;
    std::string length;
    std::string fields;
    std::string fieldLength;
    std::string chars;
    std::string seed;
    std::string key;
    std::string size;
    bool quiet = false;
    bool dryRun = false;
    bool json = false;
    bool progress = false;
    bool fsync = false;
    std::string threads;
    std::string parts;
    std::string part;
    std::string output;
    bool names = false;
    std::vector<std::string> files; // verify's FILE...
};

// The command whose options are read: a job to make, a file (or the files
// of its parts) to check, or the parts of a job to list.
enum class Command { Make, Verify, Plan };
// A flag is given or not: "--dry-run=0" must not be read as "no dry run"
// by one reader and as "dry run" by another, so any value is refused.
CLI::Option* AddFlag(CLI::App& command, const std::string& name, bool& value,
                     const std::string& description) {
    return command.add_flag(name, value, description)->disable_flag_override();
}

// --records, or --size in its place.
void AddCountOptions(CLI::App& command, OptionTexts& texts) {
    CLI::Option* records =
        command.add_option("--records", texts.records,
                           "number of records (default " + DigitGroups(kDefaultRecordCount) + ")");
    records->type_name("N");
    command
        .add_option("--size", texts.size,
                    "the most records whose file fits in SIZE bytes, as head -c and truncate "
                    "read it: suffix K (or k), M, G, T, P or KiB, MiB, GiB, TiB, PiB (powers "
                    "of 1024: 1G is 1,073,741,824 bytes) or KB, MB, GB, TB, PB (powers of "
                    "1000); --dry-run tells the exact bytes")
        ->type_name("SIZE")
        ->excludes(records);
}

void AddCommonOptions(CLI::App& command, OptionTexts& texts, Command what) {
    const bool verify = what == Command::Verify;
    command
        .add_option("--chars", texts.chars,
                    "characters: digits, letters or alnum (both, alternating)")
        ->type_name("SET")
        ->check(CLI::IsMember({"digits", "letters", "alnum"}));
    CLI::Option* seed =
        command.add_option("--seed", texts.seed,
                           "key of four words equal to the low 32 bits of T: remakes a file that "
                           "the dialog made in calendar second T");
    seed->type_name("T");
    CLI::Option* key = command.add_option("--key", texts.key,
                                          "the generator's key: four decimal words, 0 to 2^64-1");
    key->type_name("K0,K1,K2,K3");
    seed->excludes(key);
    if (what == Command::Plan) {
        // The key changes no part's records or bytes; it is taken so that
        // the same job options serve plan, the parts and verify.
        command.add_option("--parts", texts.parts, "the number of parts to split the job into")
            ->type_name("N")
            ->required();
        CLI::Option* json = AddFlag(command, "--json", texts.json,
                                    "one JSON object a part, one a line (JSON Lines)");
        AddFlag(command, "--names", texts.names,
                "print the parts' file names alone, one a line, part 0 first")
            ->excludes(json);
        command.add_option("FILE", texts.output,
                           "the whole file's name; the parts' names are FILE.K, K zero-padded "
                           "(default: part)");
        return;
    }
    CLI::Option* quiet =
        AddFlag(command, "--quiet", texts.quiet,
                verify ? "print nothing but a difference or an error" : "print nothing but errors");
    command
        .add_option("--parts", texts.parts,
                    verify ? "the job is split into N parts of whole records: with --part, one "
                             "part's FILE; without, the N parts' files"
                           : "split the job into N parts of whole records, with --part (the key "
                             "must be given)")
        ->type_name("N");
    command
        .add_option("--part", texts.part,
                    verify ? "the part to check, 0 to N-1"
                           : "the part to make, 0 to N-1: the N parts joined in order are the "
                             "whole job")
        ->type_name("K");
    if (verify) {
        AddFlag(command, "--json", texts.json,
                "print the result as one JSON object on standard output in place of the "
                "message (with the parts' files, one a part, one a line)");
        command
            .add_option("FILE", texts.files,
                        "file to check, or - for standard input; with --parts N and no --part, "
                        "the N parts' files in order, part 0 first")
            ->required();
        return;
    }
    AddFlag(command, "--dry-run", texts.dryRun,
            "print the record length and the size; write nothing");
    AddFlag(command, "--fsync", texts.fsync,
            "make the file's data reach the disk before the run counts as a success, as dd "
            "conv=fsync does (the time and MB/s include it); a failed sync is a failed run");
    AddFlag(command, "--json", texts.json,
            "end with one JSON object on standard error in place of the messages");
    command
        .add_option("--threads", texts.threads,
                    "make the records on N threads, 1 to the cores this process may use "
                    "(default: all of them); the file is the same whatever N")
        ->type_name("N");
    AddFlag(command, "--progress", texts.progress,
            "show progress when standard error is not a terminal too: a line every few seconds")
        ->excludes(quiet);
    command.add_option("OUTPUT", texts.output, "file to write, or - for standard output")
        ->required();
}

// Converts the options of the command that was given and keeps the first
// refusal; an option that was not given keeps the job's default.
class Checker {
public:
    explicit Checker(const CLI::App& command) : m_command(command) {}

    bool Given(const std::string& option) const { return m_command.count(option) > 0; }

    std::int64_t Number(const std::string& option, const std::string& text, std::int64_t min,
                        std::int64_t max, std::int64_t fallback) {
        if (!Given(option))
            return fallback;
        const auto value = ParseWholeNumber(text, min, max);
        if (!value) {
            Refuse(RangeRefusal(option, text, min, max));
            return fallback;
        }
        return *value;
    }

    void Refuse(const std::string& message) {
        if (m_message.empty())
            m_message = message;
    }
    const std::string& Message() const { return m_message; }

private:
    const CLI::App& m_command;
    std::string m_message;
};

CharMode ModeOf(const std::string& chars) {
    if (chars == "digits")
        return CharMode::Digits;
    if (chars == "letters")
        return CharMode::Letters;
    return CharMode::Alphanumeric;
}

// The first option on the command line that the given command does not
// have, named with the command that has it: "--fields is not an option of
// text (it is one of csv)"; "" when every option is the command's own.
std::string StrayOption(const CLI::App& given, const std::vector<const CLI::App*>& commands,
                        int argc, const char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--")
            break;
        if (word.size() < 3 || word.compare(0, 2, "--") != 0)
            continue;
        word = word.substr(0, word.find('='));
        if (given.get_option_no_throw(word))
            continue;
        std::string message = word + " is not an option of " + given.get_name();
        for (const CLI::App* other : commands)
            if (other != &given && other->get_option_no_throw(word)) {
                message += " (it is one of " + other->get_name() + ")";
                break;
            }
        return message;
    }
    return "";
}

// Slips that the parser would read otherwise than they were meant, found
// before it reads them: a value given to a flag in any spelling
// ("--json=" too), an option whose value is missing (the parser would take
// the next option for it), --version with anything else, and "--" before
// the command. "" when there is none.
std::string CommandLineSlip(const CLI::App& app, int argc, const char* const argv[]) {
    const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
    const auto optionNamed = [&](const std::string& name) -> const CLI::Option* {
        for (const CLI::App* command : commands)
            if (const CLI::Option* option = command->get_option_no_throw(name))
                return option;
        return app.get_option_no_throw(name);
    };
    bool commandSeen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") {
            if (commandSeen)
                break;
            return "-- goes after the command and its options, before an OUTPUT or FILE that "
                   "starts with '-': morvane-cli text [OPTIONS] -- OUTPUT";
        }
        for (const CLI::App* command : commands)
            commandSeen = commandSeen || command->get_name() == word;
        if (word.size() < 3 || word.compare(0, 2, "--") != 0)
            continue;
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        if (name == "--version" && argc > 2)
            return "--version takes nothing else: give it alone";
        const CLI::Option* option = optionNamed(name);
        if (!option)
            continue;
        if (option->get_items_expected_min() == 0) {
            if (equals != std::string::npos)
                return name + " takes no value: give it alone, or leave it out";
            continue;
        }
        const bool missing =
            equals == std::string::npos
                ? i + 1 == argc || std::string_view(argv[i + 1]).substr(0, 2) == "--"
                : equals + 1 == word.size();
        if (missing)
            return name + " lacks its value: give " + name + " " +
                   option->get_type_name().substr(0, option->get_type_name().find(':'));
        if (equals == std::string::npos)
            ++i; // its value
    }
    return "";
}

// CLI11's message, or a plainer one where a user's slip is likely: a
// command misspelt or missing, an option of another command.
std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error, int argc,
                         const char* const argv[]) {
    std::string message = error.what();
    const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
    if (!app.get_subcommands().empty()) {
        // The parser blames whatever was left over, the output path among
        // it; the slip is an option that belongs to no part of this command.
        if (dynamic_cast<const CLI::ExtrasError*>(&error))
            if (const std::string stray =
                    StrayOption(*app.get_subcommands().front(), commands, argc, argv);
                !stray.empty())
                return stray;
        return message;
    }
    std::string names;
    for (const CLI::App* command : commands)
        names += (names.empty() ? "" : ", ") + command->get_name();
    // The first word that is neither an option nor an option's value is
    // where the command belongs: a misspelt one is named. Options with
    // values and then an output path, or no such word, mean that the
    // command was left out.
    bool valueGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word[0] != '-') {
            if (valueGiven)
                break;
            return "'" + word + "' is not a command; the commands are " + names;
        }
        const std::size_t equals = word.find('=');
        for (const CLI::App* command : commands)
            if (const CLI::Option* option = command->get_option_no_throw(word.substr(0, equals));
                option && option->get_items_expected_min() > 0) {
                valueGiven = true;
                if (equals == std::string::npos)
                    ++i; // its value
                break;
            }
    }
    if (argc > 1)
        return "a command is missing: give one of " + names + " first";
    return message;
}

// A usage error as a person reads it, or under --json as one JSON object.
std::string UsageText(const std::string& message, int argc, const char* const argv[]) {
    if (AsksForJson(argc, argv))
        return UsageErrorJson(message);
    return "morvane-cli: " + message + "\n" + kMoreInformation;
}

} // namespace

#ifdef PATH_MAX
const std::size_t kMaxOutputBytes = PATH_MAX - 1;
#else
const std::size_t kMaxOutputBytes = 4095;
#endif

namespace {

// What the help says of each command, its name and its examples.
struct CommandHelp {
    const char* description;
    const char* name;
    std::string examples;
};

// Made on first use, after the statics they are written with.
const CommandHelp& HelpOf(Command what) {
    static const CommandHelp help[] = {
        {"Makes large files of random test data: TEXT records of random characters, or CSV "
         "records of fixed-width fields. The same engine and the same bytes as the MORVANE "
         "dialog.",
         "morvane-cli", DefaultJobExample() + kMoreExamples},
        {"Checks that a file is byte for byte the one that a job with its key makes, "
         "regenerating the job alongside the file.",
         "morvane-cli verify", kVerifyExamples},
        {"Lists the parts of a job split into parts: each part's first record, record count, range "
         "of bytes in the whole file and a file name that sorts in order.",
         "morvane-cli plan", kPlanExamples},
    };
    return help[int(what)];
}

// The command line of a job to make, or with verify of a job to check, or
// with plan of a job's parts to list (argv then starts at "verify" or
// "plan").
ParsedCommandLine ParseJobCommandLine(int argc, const char* const argv[], Command what) {
    const bool verify = what == Command::Verify;
    const bool plan = what == Command::Plan;
    ParsedCommandLine result;
    result.verify = verify;
    result.plan = plan;
    const CommandHelp& help = HelpOf(what);
    CLI::App app{help.description, help.name};
    app.require_subcommand(1);
    app.footer(help.examples);
    app.set_version_flag("--version", "morvane-cli " MORVANE_VERSION);
    // The parser would take "/tmp" for an option on Windows; paths there
    // may start with '/', and our options are spelled the same everywhere.
    // Set before the subcommands are added: they copy it then.
    app.allow_windows_style_options(false);

    OptionTexts text;
    CLI::App* textCommand =
        app.add_subcommand("text", "records of random characters, each ending in CR LF");
    AddCountOptions(*textCommand, text);
    textCommand
        ->add_option("--length", text.length,
                     "characters in a record, before CR LF (default " +
                         std::to_string(kDefaultTextRecordLength) + ")")
        ->type_name("L");
    AddCommonOptions(*textCommand, text, what);

    OptionTexts csv;
    CLI::App* csvCommand = app.add_subcommand(
        "csv", "records of fixed-width fields separated by commas, each ending in CR LF");
    AddCountOptions(*csvCommand, csv);
    csvCommand
        ->add_option("--fields", csv.fields,
                     "fields in a record (default " + std::to_string(kDefaultCsvFieldCount) + ")")
        ->type_name("F");
    csvCommand
        ->add_option("--field-length", csv.fieldLength,
                     "characters in a field (default " + std::to_string(kDefaultCsvFieldLength) +
                         ")")
        ->type_name("W");
    AddCommonOptions(*csvCommand, csv, what);
    if (what == Command::Make) {
        // Listed here for the help; ParseCommandLine reads them.
        app.add_subcommand("verify", "check a file against the job that makes it: verify "
                                     "text|csv [OPTIONS] FILE...");
        app.add_subcommand("plan", "list the parts of a job split into N: plan text|csv "
                                   "[OPTIONS] --parts N [FILE]");
    }

    std::ostringstream out;
    std::ostringstream err;
    if (const std::string slip = CommandLineSlip(app, argc, argv); !slip.empty()) {
        result.err = UsageText(slip, argc, argv);
        result.exitStatus = kExitUsage;
        return result;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            // --help: the parser prints the help of the command asked about.
            app.exit(error, out, err);
            result.out = out.str();
            result.err = err.str();
            result.exitStatus = kExitSuccess;
        } else {
            result.err = UsageText(UsageMessage(app, error, argc, argv), argc, argv);
            result.exitStatus = kExitUsage;
        }
        return result;
    }

    CliJob job;
    const bool isText = textCommand->parsed();
    const OptionTexts& texts = isText ? text : csv;
    Checker check(isText ? *textCommand : *csvCommand);
    job.kind = isText ? JobKind::Text : JobKind::Csv;
    job.records = check.Number("--records", texts.records, 1, kInt64Max, job.records);
    if (isText) {
        job.length = check.Number("--length", texts.length, 1, kMaxTextRecordLength, job.length);
    } else {
        job.fields = check.Number("--fields", texts.fields, 1, kInt64Max, job.fields);
        job.fieldLength = check.Number("--field-length", texts.fieldLength, 0, kMaxCsvFieldLength,
                                       job.fieldLength);
    }
    if (check.Given("--chars"))
        job.mode = ModeOf(texts.chars);
    job.quiet = texts.quiet;
    job.dryRun = texts.dryRun;
    job.json = texts.json;
    job.progress = texts.progress;
    job.fsync = texts.fsync;
    if (what == Command::Make)
        job.threads = std::int32_t(
            check.Number("--threads", texts.threads, 1, platform::UsableCores(), job.threads));
    job.output = texts.output;
    job.names = texts.names;
    if (verify)
        job.output = texts.files.front();
    else if (plan && !check.Given("FILE"))
        job.output = "part";

    // The record's size is known once its lengths are, so --size is turned
    // into records last.
    if (check.Given("--size") && check.Message().empty()) {
        const auto size = ParseSize(texts.size);
        if (!size) {
            check.Refuse(SizeRefusal("--size", texts.size));
        } else {
            // A record too large for 64 bits fits in no size.
            Job one = job;
            one.records = 1;
            const std::int64_t recordBytes = job.RecordBytes();
            job.sizeText = texts.size;
            job.sizeBytes = *size;
            job.records = one.SizeFits() ? *size / recordBytes : 0;
            if (job.records < 1)
                check.Refuse("--size: " + DigitGroups(*size) + " bytes hold no record of " +
                             DigitGroups(recordBytes) + " bytes");
        }
    }

    if (check.Given("--seed")) {
        const std::int64_t seed = check.Number("--seed", texts.seed, kInt64Min, kInt64Max, 0);
        job.hasKey = true;
        for (std::uint64_t& word : job.key)
            word = std::uint32_t(std::uint64_t(seed));
    }
    if (check.Given("--key")) {
        job.hasKey = true;
        if (!ParseKeyText(texts.key, job.key))
            check.Refuse(KeyRefusal("--key", texts.key));
    }

    // The options' own ranges hold each value to what a run takes; what is
    // left are the rules of the values together.
    if (check.Message().empty()) {
        const JobFault fault = job.FileFault();
        if (fault == JobFault::EmptyRecord)
            check.Refuse("--field-length 0 with --fields 1 makes records with no characters: "
                         "give --fields 2 or more, or a longer field");
        else if (fault == JobFault::TooLarge)
            check.Refuse("the file would be larger than " + DigitGroups(kMaxFileBytes) +
                         " bytes: lower " +
                         (job.kind == JobKind::Text ? "--records or --length"
                                                    : "--records, --fields or --field-length"));
        else if (fault != JobFault::None)
            check.Refuse("the options make no file a run can write");
    }
    // verify --parts N without --part checks the files of all N parts.
    const bool partSet = verify && check.Given("--parts") && !check.Given("--part");
    if (check.Message().empty() && (plan || partSet)) {
        check.Refuse(ReadPartCount(texts.parts, job));
        if (check.Message().empty() && partSet) {
            if (std::int64_t(texts.files.size()) == job.parts)
                job.files = texts.files;
            else
                check.Refuse("verify --parts " + DigitGroups(job.parts) + ": give the " +
                             DigitGroups(job.parts) + " parts' files in order, part 0 first (" +
                             DigitGroups(std::int64_t(texts.files.size())) +
                             " given), or --part K and one file");
        }
    } else if (check.Message().empty() && texts.files.size() > 1) {
        check.Refuse("FILE: give one file, or with --parts N and no --part the N parts' files");
    } else if (check.Message().empty()) {
        check.Refuse(ReadPartOptions(check.Given("--parts"), texts.parts, check.Given("--part"),
                                     texts.part, job));
    }
    if (check.Message().empty() && verify && !job.hasKey)
        check.Refuse("verify: give the key the file was made with, by --key or --seed");
    if (check.Message().empty() && verify) {
        for (const std::string& file : texts.files)
            if (file.empty())
                check.Refuse("FILE: the path is empty");
    } else if (check.Message().empty() && plan) {
        if (job.output.empty())
            check.Refuse("FILE: the path is empty");
    } else if (check.Message().empty()) {
        if (job.output.empty())
            check.Refuse("OUTPUT: the path is empty");
        else if (job.output.size() > kMaxOutputBytes)
            check.Refuse("OUTPUT: the path is longer than " + DigitGroups(kMaxOutputBytes) +
                         " bytes");
        else if (job.output.find('\0') != std::string::npos)
            check.Refuse("OUTPUT: the path holds a zero byte");
    }

    if (!check.Message().empty()) {
        result.err = UsageText(check.Message(), argc, argv);
        result.exitStatus = kExitUsage;
        return result;
    }
    result.run = true;
    result.job = job;
    return result;
}

} // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const argv[]) {
    if (argc > 1 && std::string_view(argv[1]) == "verify")
        return ParseJobCommandLine(argc - 1, argv + 1, Command::Verify);
    if (argc > 1 && std::string_view(argv[1]) == "plan")
        return ParseJobCommandLine(argc - 1, argv + 1, Command::Plan);
    return ParseJobCommandLine(argc, argv, Command::Make);
}
