// How a command of morvane-cli declares and reads its options. The
// options are taken as text and converted by the readers of
// cli/numbers.h rather than by the parser, because the rules are stricter
// than any library's defaults. Private to the command line's files: the
// parser's types go no further.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cli/options.h"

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
    std::string newline;
    bool header = false;
    std::string rate;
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

// Converts the options of the command that was given and keeps the first
// refusal; an option that was not given keeps the job's default.
class Checker {
public:
    explicit Checker(const CLI::App& command) : m_command(command) {}

    bool Given(const std::string& option) const { return m_command.count(option) > 0; }

    // The option's number in [min, max], or fallback when it was not
    // given or is refused.
    std::int64_t Number(const std::string& option, const std::string& text, std::int64_t min,
                        std::int64_t max, std::int64_t fallback);

    void Refuse(const std::string& message) {
        if (m_message.empty())
            m_message = message;
    }
    bool Clean() const { return m_message.empty(); }
    const std::string& Message() const { return m_message; }

private:
    const CLI::App& m_command;
    std::string m_message;
};

// A flag is given or not: "--dry-run=0" must not be read as "no dry run"
// by one reader and as "dry run" by another, so any value is refused.
CLI::Option* AddFlag(CLI::App& command, const std::string& name, bool& value,
                     const std::string& description);

// One command as the parser has it: its help, the options it adds to each
// kind of job (text, csv) after the job's own, and how it reads them.
struct CommandOptions {
    // Verify or Plan; Text for making a file (the kind then decides
    // between Text and Csv).
    CliCommand command;
    // The word that names it after the program's, or "" for making a file,
    // and what the help of making a file says of it.
    const char* word;
    const char* summary;
    // What a kind's usage line has after [OPTIONS]: the arguments, and the
    // options it cannot do without ("--parts N [FILE]").
    const char* usage;
    // Its help: what it does, and the examples below the options.
    const char* description;
    std::string (*examples)();
    // Adds the command's own options to a kind's subcommand.
    void (*addOptions)(CLI::App& kind, OptionTexts& texts);
    // Reads what is refused with the job's own numbers, before --size and
    // the key are read; may be null.
    void (*readNumbers)(Checker& check, const OptionTexts& texts, CliJob& job);
    // Reads the rest, once the job's shape, size and key are read and
    // hold together: the parts, the files.
    void (*read)(Checker& check, const OptionTexts& texts, CliJob& job);
};

extern const CommandOptions kMakeCommand;   // make_options.cpp
extern const CommandOptions kVerifyCommand; // verify_options.cpp
extern const CommandOptions kPlanCommand;   // plan_options.cpp

// The job's own options (job_options.cpp), which every command takes: a
// subcommand for kind with --records or --size, --length (TEXT) or
// --fields, --field-length and --header (CSV), --chars, --newline, --seed
// and --key.
CLI::App* AddJobKind(CLI::App& app, JobKind kind, OptionTexts& texts);

// The counts, lengths, characters, line end and header into job.
void ReadJobShape(Checker& check, const OptionTexts& texts, CliJob& job);
// --size, which needs the record's size, then the key, then the rules
// of the values together.
void ReadJobSizeAndKey(Checker& check, const OptionTexts& texts, CliJob& job);
