// The parser's wiring: one parser for each command, a subcommand for each
// kind of job, the slips found before the parser reads the words, and
// the parser's usage errors rewritten where a user's slip is likely. What
// a command takes is its own file's (make_options.cpp, verify_options.cpp,
// plan_options.cpp over job_options.cpp).
#include "cli/options.h"

#include <climits>
#include <sstream>
#include <vector>

#include "cli/command_options.h"
#include "cli/json_reports.h"
#include "platform/core/system_io.h"

namespace {

const char kMoreInformation[] = "Run with --help for more information.\n";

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

const std::size_t kLongestOutput = platform::LongestPath();

namespace {

// The command line of a command; argv starts at the command's word
// ("verify", "plan") or, for making a file, at the program's name.
ParsedCommandLine ParseJobCommandLine(int argc, const char* const argv[],
                                      const CommandOptions& what) {
    ParsedCommandLine result;
    const std::string name = *what.word ? std::string("morvane-cli ") + what.word : "morvane-cli";
    CLI::App app{what.description, name};
    app.require_subcommand(1);
    app.footer(what.examples());
    app.set_version_flag("--version", "morvane-cli " MORVANE_VERSION);
    // The parser would take "/tmp" for an option on Windows; paths there
    // may start with '/', and our options are spelled the same everywhere.
    // Set before the subcommands are added: they copy it then.
    app.allow_windows_style_options(false);

    OptionTexts text;
    CLI::App* textCommand = AddJobKind(app, JobKind::Text, text);
    what.addOptions(*textCommand, text);
    OptionTexts csv;
    CLI::App* csvCommand = AddJobKind(app, JobKind::Csv, csv);
    what.addOptions(*csvCommand, csv);
    if (&what == &kMakeCommand) {
        // Listed here for the help; ParseCommandLine reads them.
        for (const CommandOptions* other : {&kVerifyCommand, &kPlanCommand})
            app.add_subcommand(other->word, other->summary);
    }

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
            std::ostringstream out;
            std::ostringstream err;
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

    const bool isText = textCommand->parsed();
    const OptionTexts& texts = isText ? text : csv;
    Checker check(isText ? *textCommand : *csvCommand);
    CliJob job;
    job.kind = isText ? JobKind::Text : JobKind::Csv;
    job.quiet = texts.quiet;
    job.dryRun = texts.dryRun;
    job.json = texts.json;
    job.progress = texts.progress;
    job.fsync = texts.fsync;
    job.names = texts.names;
    ReadJobShape(check, texts, job);
    if (what.readNumbers)
        what.readNumbers(check, texts, job);
    ReadJobSizeAndKey(check, texts, job);
    what.read(check, texts, job);
    if (!check.Clean()) {
        result.err = UsageText(check.Message(), argc, argv);
        result.exitStatus = kExitUsage;
        return result;
    }
    result.command = what.command != CliCommand::Text ? what.command
                     : isText                         ? CliCommand::Text
                                                      : CliCommand::Csv;
    result.job = job;
    return result;
}

} // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const argv[]) {
    for (const CommandOptions* command : {&kVerifyCommand, &kPlanCommand})
        if (argc > 1 && std::string_view(argv[1]) == command->word)
            return ParseJobCommandLine(argc - 1, argv + 1, *command);
    return ParseJobCommandLine(argc, argv, kMakeCommand);
}
