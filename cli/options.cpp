// The parser's wiring: one parser for each command, a subcommand for each
// kind of job, the slips found before the parser reads the words, the
// parser's usage errors rewritten where a user's slip is likely, and its
// help broken to the console's width. What a command takes is its own
// file's (make_options.cpp, verify_options.cpp, plan_options.cpp over
// job_options.cpp).
#include "cli/options.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "cli/command_options.h"
#include "cli/json_reports.h"
#include "platform/core/system_io.h"

namespace {

const char kMoreInformation[] = "Run with --help for more information.\n";

// A command's kind as a person types it: "text", "verify csv".
std::string CommandName(const CommandOptions& command, const CLI::App& kind) {
    return *command.word ? std::string(command.word) + " " + kind.get_name() : kind.get_name();
}

// The commands that have the option, as a person types them: the other
// kind of the same command if it has it ("csv", "verify text"), else every
// command that does ("text and csv", "plan"), both kinds of a command
// named once by its word.
std::string CommandsWith(const std::string& option, const CommandOptions& given,
                         const CLI::App& givenKind) {
    std::vector<std::string> sameCommand;
    std::vector<std::string> others;
    for (const CommandOptions* command : {&kMakeCommand, &kVerifyCommand, &kPlanCommand}) {
        // The command's options as its parser has them, to look at only.
        CLI::App app;
        OptionTexts texts[2];
        std::vector<std::string> kinds;
        for (const JobKind kind : {JobKind::Text, JobKind::Csv}) {
            CLI::App* sub = AddJobKind(app, kind, texts[kind == JobKind::Csv]);
            command->addOptions(*sub, texts[kind == JobKind::Csv]);
            if (sub->get_option_no_throw(option))
                kinds.push_back(CommandName(*command, *sub));
        }
        if (command == &given) {
            for (const std::string& kind : kinds)
                if (kind != CommandName(given, givenKind))
                    sameCommand.push_back(kind);
        } else if (kinds.size() == 2 && *command->word) {
            others.push_back(command->word);
        } else {
            others.insert(others.end(), kinds.begin(), kinds.end());
        }
    }
    const std::vector<std::string>& names = sameCommand.empty() ? others : sameCommand;
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// The first option on the command line that the given kind of the command
// does not have, named with the command as typed and those that have it:
// "--fields is not an option of text (it is one of csv)", "--threads is
// not an option of verify text (it is one of text and csv)"; "" when
// every option is the command's own.
std::string StrayOption(const CommandOptions& command, const CLI::App& given, int argc,
                        const char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--")
            break;
        if (word.size() < 3 || word.compare(0, 2, "--") != 0)
            continue;
        word = word.substr(0, word.find('='));
        if (given.get_option_no_throw(word))
            continue;
        std::string message = word + " is not an option of " + CommandName(command, given);
        if (const std::string owners = CommandsWith(word, command, given); !owners.empty())
            message += " (it is one of " + owners + ")";
        return message;
    }
    return "";
}

// A word left over once the command has its OUTPUT or FILE, told with
// what the command takes: "unexpected argument 'b': plan text takes one
// FILE".
std::string StrayWord(const CommandOptions& command, const CLI::App& given,
                      const std::string& word) {
    std::string message = "unexpected argument '" + word + "'";
    for (const CLI::Option* option : given.get_options())
        if (option->get_positional())
            return message + ": " + CommandName(command, given) + " takes one " +
                   option->get_name();
    return message;
}

// Slips that the parser would read otherwise than they were meant, found
// before it reads them: a value given to a flag in any spelling
// ("--json=" too), an option whose value is missing (the parser would take
// the next option for it), --version with anything else (after a command
// word too: a version is the program's, not a command's), and "--" before
// the command. argv starts at the program's name, or at the command's word
// when wordFirst. "" when there is none.
std::string CommandLineSlip(const CLI::App& app, int argc, const char* const argv[],
                            bool wordFirst) {
    const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
    const auto optionNamed = [&](const std::string& name) -> const CLI::Option* {
        for (const CLI::App* command : commands)
            if (const CLI::Option* option = command->get_option_no_throw(name))
                return option;
        return app.get_option_no_throw(name);
    };
    const CLI::App* kind = nullptr;
    std::vector<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") {
            if (kind)
                break;
            return "-- goes after the command and its options, before an OUTPUT or FILE that "
                   "starts with '-': morvane-cli text [OPTIONS] -- OUTPUT";
        }
        for (const CLI::App* command : commands)
            if (!kind && command->get_name() == word)
                kind = command;
        if (word.size() < 3 || word.compare(0, 2, "--") != 0)
            continue;
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        if (name == "--version" && (argc > 2 || wordFirst))
            return "--version takes nothing else: give it alone";
        const CLI::Option* option = optionNamed(name);
        if (!option)
            continue;
        // Every option is given once, a flag as one with a value: a second
        // one would otherwise be refused or be taken silently, by kind.
        // One that the command does not have is told as such later.
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
            if (!kind || kind->get_option_no_throw(name))
                return name + " is given twice: give it once";
        } else {
            seen.push_back(name);
        }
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
// command misspelt or missing, an option of another command, a word too
// many.
std::string UsageMessage(const CLI::App& app, const CommandOptions& what,
                         const CLI::ParseError& error, int argc, const char* const argv[]) {
    std::string message = error.what();
    const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
    if (!app.get_subcommands().empty()) {
        // The parser blames whatever was left over, the output path among
        // it; the slip is an option that belongs to no part of this
        // command, or else a word too many.
        const CLI::App& given = *app.get_subcommands().front();
        if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
            if (const std::string stray = StrayOption(what, given, argc, argv); !stray.empty())
                return stray;
            // The parser keeps a "--" among the words left over.
            for (const std::string& word : app.remaining(true))
                if (word != "--")
                    return StrayWord(what, given, word);
        }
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

// The columns a text takes on a console: its characters, not its bytes.
std::size_t ColumnsOf(std::string_view text) {
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Help whose lines fit in columns, broken between words. The parser lays
// an option or a command out as its name, two spaces or more and its
// description; a description continues under itself, or, where that
// leaves too little room, on lines of its own below the name, indented as
// the examples' descriptions are. Any other line continues under its own
// indent. A word longer than a line stays whole.
std::string WrapLines(const std::string& text, std::size_t columns) {
    constexpr std::size_t kLeastText = 24;
    constexpr std::size_t kNarrowIndent = 6; // the examples' descriptions'

    std::string wrapped;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool lastLine = end == std::string::npos;
        if (lastLine)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (ColumnsOf(line) <= columns) {
            wrapped += line + (lastLine ? "" : "\n");
            continue;
        }
        const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
        std::size_t body = indent;
        if (const std::size_t gap = line.find("  ", indent); gap != std::string::npos)
            body = std::min(line.find_first_not_of(' ', gap), line.size());
        std::string current = line.substr(0, body);
        std::size_t hang = body;
        if (body + kLeastText > columns) {
            if (body > indent)
                wrapped += line.substr(0, line.find_last_not_of(' ', body - 1) + 1) + "\n";
            hang = std::min(body, kNarrowIndent);
            current.assign(hang, ' ');
        }
        bool empty = true;
        std::size_t wordStart = body;
        while (wordStart < line.size()) {
            std::size_t wordEnd = line.find(' ', wordStart);
            if (wordEnd == std::string::npos)
                wordEnd = line.size();
            const std::string word = line.substr(wordStart, wordEnd - wordStart);
            wordStart = wordEnd + 1;
            if (word.empty())
                continue;
            if (!empty && ColumnsOf(current) + 1 + ColumnsOf(word) > columns) {
                wrapped += current + "\n";
                current.assign(hang, ' ');
                empty = true;
            }
            current += (empty ? "" : " ") + word;
            empty = false;
        }
        wrapped += current + "\n";
    }
    return wrapped;
}

// A usage error as a person reads it, or under --json as one JSON object.
std::string UsageText(const std::string& message, int argc, const char* const argv[]) {
    if (AsksForJson(argc, argv))
        return UsageErrorJson(message);
    return "morvane-cli: " + message + "\n" + kMoreInformation;
}

// A kind's usage line with what it cannot do without: "Usage: morvane-cli
// verify text [OPTIONS] (--key K0,K1,K2,K3 | --seed T) FILE...", where
// the parser would list the arguments alone.
class KindUsage final : public CLI::Formatter {
public:
    explicit KindUsage(std::string usage) : m_usage(std::move(usage)) {}

    std::string make_usage(const CLI::App*, std::string name) const override {
        return get_label("Usage") + ": " + name + " [" + get_label("OPTIONS") + "] " + m_usage +
               "\n";
    }

private:
    std::string m_usage;
};

// What the program's help says of a command: "verify: check a file against
// the job that makes it: verify text|csv [OPTIONS] (--key ...) FILE...".
std::string CommandSummary(const CommandOptions& command) {
    return std::string(command.summary) + ": " + command.word + " text|csv [OPTIONS] " +
           command.usage;
}

} // namespace

const std::size_t kLongestOutput = platform::LongestPath();

namespace {

// The command line of a command; argv starts at the command's word
// ("verify", "plan") or, for making a file, at the program's name.
ParsedCommandLine ParseJobCommandLine(int argc, const char* const argv[],
                                      const CommandOptions& what, std::size_t helpColumns) {
    ParsedCommandLine result;
    const std::string name = *what.word ? std::string("morvane-cli ") + what.word : "morvane-cli";
    CLI::App app{what.description, name};
    app.require_subcommand(1);
    app.footer(what.examples());
    // The program's version, asked for alone (CommandLineSlip refuses it
    // with anything else).
    if (!*what.word)
        app.set_version_flag("--version", "morvane-cli " MORVANE_VERSION,
                             "print the version and exit; given alone");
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
    for (CLI::App* kind : {textCommand, csvCommand})
        kind->formatter(std::make_shared<KindUsage>(what.usage));
    if (&what == &kMakeCommand) {
        // Listed here for the help; ParseCommandLine reads them.
        for (const CommandOptions* other : {&kVerifyCommand, &kPlanCommand})
            app.add_subcommand(other->word, CommandSummary(*other));
    }

    if (const std::string slip = CommandLineSlip(app, argc, argv, *what.word != '\0');
        !slip.empty()) {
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
            result.out = WrapLines(out.str(), helpColumns);
            result.err = err.str();
            result.exitStatus = kExitSuccess;
        } else {
            result.err = UsageText(UsageMessage(app, what, error, argc, argv), argc, argv);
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

std::size_t HelpColumns(int consoleColumns) {
    // A Windows console moves to its next line on a character in its last
    // column, before the newline does: a line that fills it would be
    // followed by an empty one. Too narrow a console gets the least width
    // at which the options can still be read; it breaks the lines itself.
    constexpr int kLeastColumns = 40;
    if (consoleColumns <= 0)
        return kHelpColumns;
    return std::size_t(std::max(consoleColumns - 1, kLeastColumns));
}

ParsedCommandLine ParseCommandLine(int argc, const char* const argv[], std::size_t helpColumns) {
    for (const CommandOptions* command : {&kVerifyCommand, &kPlanCommand})
        if (argc > 1 && std::string_view(argv[1]) == command->word)
            return ParseJobCommandLine(argc - 1, argv + 1, *command, helpColumns);
    return ParseJobCommandLine(argc, argv, kMakeCommand, helpColumns);
}
