// The command line: what it accepts, with the defaults it fills in, and
// what it refuses, with the option and its range named in the message.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/job_report.h"
#include "cli/options.h"
#include "engine/digit_groups.h"
#include "parse_args.h"
#include "platform/core/system_io.h"

namespace {

// Pins what a job holds when nothing but the command and OUTPUT is given. Other expectations in
// these tests rest on it: a default text record is 254 characters and CR LF, 256 bytes, and a
// default CSV record 32 * 8 + 31 commas + 2 = 289 bytes.
TEST(CliOptions, DefaultsAreTheDialogs) {
    const ParsedCommandLine text = Parse({"text", "out.txt"});
    ASSERT_TRUE(text.Runs()) << text.err;
    EXPECT_EQ(text.job.kind, JobKind::Text);
    EXPECT_EQ(text.job.records, 1000000);
    EXPECT_EQ(text.job.length, 254);
    EXPECT_EQ(text.job.mode, CharMode::Alphanumeric);
    // No key is a state of its own, apart from any key value, so code that uses the key has to
    // check for it first.
    EXPECT_FALSE(text.job.key);
    EXPECT_FALSE(text.job.quiet);
    EXPECT_FALSE(text.job.dryRun);
    EXPECT_EQ(text.job.threads, 0) << "one per core";
    EXPECT_EQ(text.job.output, "out.txt");
    EXPECT_EQ(text.job.FileBytes(), 256000000);

    const ParsedCommandLine csv = Parse({"csv", "-"});
    ASSERT_TRUE(csv.Runs()) << csv.err;
    EXPECT_EQ(csv.job.kind, JobKind::Csv);
    EXPECT_EQ(csv.job.records, 1000000);
    EXPECT_EQ(csv.job.fields, 32);
    EXPECT_EQ(csv.job.fieldLength, 8);
    EXPECT_EQ(csv.job.output, "-");
    EXPECT_EQ(csv.job.RecordBytes(), 289);
    EXPECT_EQ(csv.job.FileBytes(), 289000000);
}

TEST(CliOptions, AcceptedValues) {
    ParsedCommandLine p = Parse({"csv", "--records", "5", "--fields", "2", "--field-length", "0",
                                 "--chars", "digits", "--quiet", "--dry-run", "o.csv"});
    ASSERT_TRUE(p.Runs()) << p.err;
    EXPECT_EQ(p.job.records, 5);
    EXPECT_EQ(p.job.fields, 2);
    EXPECT_EQ(p.job.fieldLength, 0);
    EXPECT_EQ(p.job.mode, CharMode::Digits);
    EXPECT_TRUE(p.job.quiet);
    EXPECT_TRUE(p.job.dryRun);
    // Two empty fields still leave a comma and CR LF, 3 bytes a record.
    EXPECT_EQ(p.job.FileBytes(), 5 * 3);

    // Covers the --name=value form beside the spaced one, the upper bound of --length itself, and
    // leading zeros, which are read as decimal and not as octal.
    p = Parse({"text", "--length=2047483648", "--records", "007", "--chars=letters", "o"});
    ASSERT_TRUE(p.Runs()) << p.err;
    EXPECT_EQ(p.job.length, 2047483648);
    EXPECT_EQ(p.job.records, 7);
    EXPECT_EQ(p.job.mode, CharMode::Letters);

    // The largest file that fits: 3 bytes a record.
    p = Parse({"text", "--records", "3074457345618258602", "--length", "1", "o"});
    ASSERT_TRUE(p.Runs()) << p.err;
    // 3,074,457,345,618,258,602 * 3 is one below the largest signed 64-bit value; one more record
    // would pass it.
    EXPECT_EQ(p.job.FileBytes(), 9223372036854775806);

    p = Parse({"csv", "--threads", "1", "--field-length", "255", "o"});
    ASSERT_TRUE(p.Runs()) << p.err;
    EXPECT_EQ(p.job.threads, 1);
    // Each field takes 255 bytes and a comma, the last one has no comma, and CR LF adds 2: 8,193
    // bytes.
    EXPECT_EQ(p.job.RecordBytes(), 256 * 32 - 1 + 2);

    // Any number of threads up to 256, whatever the cores.
    p = Parse({"text", "--threads", "256", "o"});
    ASSERT_TRUE(p.Runs()) << p.err;
    EXPECT_EQ(p.job.threads, 256);
}

// --seed takes a signed 64-bit number and puts its low 32 bits in all four words: 4294967297 is
// 2^32 + 1 and gives 1, while -1 gives 4294967295. --key keeps the full 64 bits of each word.
TEST(CliOptions, SeedGivesFourLow32BitWordsAndKeyGivesItsOwn) {
    struct Case {
        std::vector<std::string> args;
        std::uint64_t word[4];
    };
    const Case cases[] = {
        {{"--seed", "1700000000"}, {1700000000, 1700000000, 1700000000, 1700000000}},
        {{"--seed", "-1"}, {4294967295, 4294967295, 4294967295, 4294967295}},
        {{"--seed=4294967297"}, {1, 1, 1, 1}},
        {{"--seed", "-9223372036854775808"}, {0, 0, 0, 0}},
        {{"--key", "0,18446744073709551615,1,2"}, {0, 18446744073709551615u, 1, 2}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"text"};
        // The options go between the command and OUTPUT, so a case lists nothing but what sets the
        // key.
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("o");
        const ParsedCommandLine p = Parse(args);
        ASSERT_TRUE(p.Runs()) << c.args[0] << " " << p.err;
        // The loop below dereferences the key, so the test has to stop here when there is none.
        ASSERT_TRUE(p.job.key);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ((*p.job.key)[k], c.word[k]) << c.args.back() << " word " << k;
    }
}

// Each case is one mistake and a piece of the message it must give. A piece ending in a newline
// also pins the end of the line, so nothing may be added after it.
TEST(CliOptions, RefusalsNameTheOptionAndWhatItTakes) {
    struct Case {
        std::vector<std::string> args;
        std::string message; // a part of the message
    };
    // Bounds are shown with their digits grouped, while the rejected value is quoted as it was
    // typed.
    const std::string anyCount = "is not a whole number from 1 to 9,223,372,036,854,775,807";
    // A word with a single dash is taken as the option's value, so "--records -5" is told as a bad
    // number; an option in that place, as in "--records --dry-run", means that the value is
    // missing. The limits are tried one step outside: 2047483649 for --length, 257 for --threads,
    // 256 for --field-length, 2^63 for --records and 2^64 for a key word. 2^62 records pass as a
    // number and fail later, on the size of the file.
    const Case cases[] = {
        {{"text", "--records", "0", "o"}, anyCount},
        {{"text", "--records", "-5", "o"},
         "--records: '-5' is not a whole number from 1 to 9,223,372,036,854,775,807"},
        {{"text", "--records", "1e6", "o"}, "--records: '1e6'"},
        {{"text", "--records", " 7", "o"}, "--records: ' 7'"},
        {{"text", "--records", "+7", "o"}, "--records: '+7'"},
        {{"text", "--records", "0x10", "o"}, "--records: '0x10'"},
        {{"text", "--records", "9223372036854775808", "o"}, "--records: '9223372036854775808'"},
        {{"text", "--records", "", "o"}, "--records: '' is not a whole number from 1 to"},
        {{"text", "--length", "0", "o"},
         "--length: '0' is not a whole number from 1 to 2,047,483,648"},
        {{"text", "--length", "2047483649", "o"}, "--length: '2047483649'"},
        {{"csv", "--field-length", "256", "o"},
         "--field-length: '256' is not a whole number from 0 to 255"},
        {{"csv", "--field-length", "-1", "o"}, "--field-length: '-1'"},
        {{"csv", "--fields", "0", "o"}, "--fields: '0' is not a whole number from 1 to"},
        {{"csv", "--fields", "1", "--field-length", "0", "o"}, "give --fields 2 or more"},
        {{"text", "--seed", "1.5", "o"},
         "--seed: '1.5' is not a whole number from -9,223,372,036,854,775,808 to"},
        {{"text", "--key", "1,2,3", "o"}, "--key: '1,2,3' is not four whole numbers"},
        {{"text", "--key", "1,2,3,4,5", "o"}, "--key: '1,2,3,4,5'"},
        {{"text", "--key", "1,,3,4", "o"}, "--key: '1,,3,4'"},
        {{"text", "--key", "1,2,3,18446744073709551616", "o"}, "--key"},
        {{"text", "--seed", "1", "--key", "1,2,3,4", "o"}, "--seed excludes --key"},
        {{"text", "--chars", "hex", "o"}, "--chars"},
        {{"csv", "--newline", "cr", "o"},
         "--newline: 'cr' is not a line end: give crlf (CR LF) or lf (LF alone)"},
        {{"text", "--newline", "LF", "o"}, "--newline: 'LF'"},
        {{"text", "--header", "o"}, "--header is not an option of text (it is one of csv)"},
        {{"csv", "--header=1", "o"}, "--header takes no value"},
        {{"text", "--rate", "0", "o"}, "--rate: '0' is not a rate: give the bytes per second"},
        {{"csv", "--rate", "-1M", "o"}, "--rate: '-1M' is not a rate"},
        {{"text", "--rate", "fast", "o"}, "--rate: 'fast' is not a rate"},
        {{"text", "--rate", "1.5M", "o"}, "--rate: '1.5M' is not a rate"},
        {{"verify", "text", "--rate", "1M", "--key", "1,2,3,4", "o"},
         "--rate is not an option of verify text (it is one of text and csv)"},
        {{"text", "--threads", "0", "o"}, "--threads: '0' is not a whole number from 1 to "},
        {{"csv", "--threads", "-1", "o"}, "--threads: '-1'"},
        {{"text", "--threads", "257", "o"}, "--threads: '257' is not a whole number from 1 to 256"},
        {{"text", "--threads", "100000", "o"}, "--threads: '100000'"},
        // An option of another command names the command it was given to,
        // as typed, and those that take it.
        {{"verify", "text", "--threads", "1", "--key", "1,2,3,4", "o"},
         "--threads is not an option of verify text (it is one of text and csv)\n"},
        {{"plan", "csv", "--parts", "2", "--part", "1"},
         "--part is not an option of plan csv (it is one of text, csv and verify)\n"},
        {{"verify", "csv", "--key", "1,2,3,4", "--length", "5", "o"},
         "--length is not an option of verify csv (it is one of verify text)\n"},
        {{"verify", "text", "--key", "1,2,3,4", "--names", "o"},
         "--names is not an option of verify text (it is one of plan)\n"},
        {{"plan", "text", "--parts", "2", "--dry-run"},
         "--dry-run is not an option of plan text (it is one of text and csv)\n"},
        // Every option is given once, a flag as one with a value.
        {{"text", "--records", "1", "--records", "2", "o"},
         "--records is given twice: give it once\n"},
        {{"text", "--records=1", "--size", "1K", "--records", "2", "o"},
         "--records is given twice"},
        {{"csv", "--key", "1,2,3,4", "--key=1,2,3,4", "o"}, "--key is given twice"},
        {{"csv", "--seed", "1", "--seed", "1", "o"}, "--seed is given twice"},
        {{"text", "--threads", "1", "--threads", "1", "o"}, "--threads is given twice"},
        {{"text", "--dry-run", "--dry-run", "o"}, "--dry-run is given twice: give it once\n"},
        {{"verify", "csv", "--quiet", "--key", "1,2,3,4", "--quiet", "o"},
         "--quiet is given twice"},
        {{"plan", "text", "--parts", "2", "--parts", "3"}, "--parts is given twice"},
        // A word too many is told with what the command takes.
        {{"plan", "text", "--parts", "2", "a", "b"},
         "unexpected argument 'b': plan text takes one FILE\n"},
        {{"text", "a", "b", "c"}, "unexpected argument 'b': text takes one OUTPUT\n"},
        {{"text", "--", "--a", "--b"}, "unexpected argument '--b': text takes one OUTPUT\n"},
        {{"text"}, "OUTPUT is required"},
        {{"text", ""}, "OUTPUT: the path is empty"},
        {{"text", std::string(kLongestOutput + 1, 'p')},
         "longer than " + DigitGroups(kLongestOutput) + " " + platform::PathUnits()},
        {{}, "subcommand"},
        {{"txt", "o"}, "'txt' is not a command; the commands are text, csv"},
        {{"--quiet", "zip", "o"}, "'zip' is not a command"},
        // Options with no command before them: it was left out, and the
        // option's value is no misspelt command.
        {{"--records", "1", "out.txt"},
         "a command is missing: give one of text, csv, verify, plan first"},
        {{"--records=1", "out.txt"}, "a command is missing"},
        // An option of another command is named, not the output path.
        {{"text", "--fields", "5", "out.txt"},
         "--fields is not an option of text (it is one of csv)"},
        {{"csv", "--length=5", "out.csv"}, "--length is not an option of csv (it is one of text)"},
        {{"text", "--bogus", "out.txt"}, "--bogus is not an option of text\n"},
        // A flag is given or not; a value would be read one way or the other.
        {{"text", "--dry-run=0", "o"}, "--dry-run takes no value"},
        {{"text", "--dry-run=no", "o"}, "--dry-run takes no value"},
        {{"csv", "--quiet=false", "o"}, "--quiet takes no value"},
        {{"csv", "--json=0", "o"}, "--json takes no value"},
        // An empty value is a value too, in any flag.
        {{"csv", "--json=", "o"}, "--json takes no value"},
        {{"plan", "text", "--parts", "2", "--names="}, "--names takes no value"},
        // A missing value names the option that lacks it, never the next
        // option as a bad value.
        {{"text", "--records=", "--dry-run", "out"}, "--records lacks its value: give --records N"},
        {{"text", "--records", "--dry-run", "out"}, "--records lacks its value"},
        {{"csv", "--chars", "--quiet", "o"}, "--chars lacks its value: give --chars SET\n"},
        {{"verify", "text", "F", "--key"}, "--key lacks its value: give --key K0,K1"},
        // A stray word after --version; -- before the command.
        {{"--version", "extra"}, "--version takes nothing else"},
        {{"--", "text", "o"}, "-- goes after the command and its options"},
        {{"text", "--progress", "--quiet", "o"}, "--quiet excludes --progress"},
        {{"text", "--size", "1K", "--records", "3", "o"}, "excludes"},
        {{"text", "--fields", "3", "o"}, "--fields"},
        {{"text", "--records", "4611686018427387904", "o"},
         "the file would be larger than 9,223,372,036,854,775,807 bytes: lower --records or "
         "--length"},
        {{"csv", "--fields", "9223372036854775807", "--field-length", "0", "o"},
         "lower --records, --fields or --field-length"},
    };
    // The checks are EXPECT, not ASSERT, so one wrong message does not hide the cases after it.
    for (const Case& c : cases) {
        const ParsedCommandLine p = Parse(c.args);
        std::string shown;
        // Arguments are cut to 20 characters for the failure text, since one case passes a path of
        // kLongestOutput + 1 characters. The parser still gets them whole.
        for (const std::string& arg : c.args)
            shown.append(" ").append(arg, 0, 20);
        EXPECT_FALSE(p.Runs()) << shown;
        EXPECT_EQ(p.exitStatus, kExitUsage) << shown;
        EXPECT_NE(p.err.find(c.message), std::string::npos) << shown << "\n" << p.err;
        // The program's name comes first in each refusal, even where no command was recognised.
        EXPECT_EQ(p.err.rfind("morvane-cli: ", 0), 0u) << shown << "\n" << p.err;
        // Help and the version go to out; a refusal leaves it empty and writes to err.
        EXPECT_TRUE(p.out.empty()) << shown;
    }
}

// --json given twice is refused as any repeat is, in JSON.
TEST(CliOptions, RepeatedJsonIsRefusedInJson) {
    const ParsedCommandLine p = Parse({"csv", "--json", "--json", "o"});
    EXPECT_EQ(p.exitStatus, kExitUsage);
    // Compared as a whole string, which also fixes the order of the keys, the lack of spaces and
    // the closing newline; reading it back as JSON would not show these.
    EXPECT_EQ(p.err, "{\"outcome\":\"usage\",\"exit_status\":2,\"error\":\"--json is given twice: "
                     "give it once\"}\n");
}

// Runs() is false for help as it is for a refusal, so a caller has to take the exit status to tell
// the two apart.
TEST(CliOptions, HelpShowsExamplesAndExitsZero) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"csv", "--help"}}) {
        const ParsedCommandLine p = Parse(args);
        EXPECT_FALSE(p.Runs());
        EXPECT_EQ(p.exitStatus, kExitSuccess);
        EXPECT_NE(p.out.find("Examples:"), std::string::npos) << p.out;
        EXPECT_NE(p.out.find("| gzip"), std::string::npos) << p.out;
    }
    // The help of a command lists that command's own options.
    EXPECT_NE(Parse({"csv", "--help"}).out.find("--field-length"), std::string::npos);
}

// Every help's lines fit the width asked for (80 columns when standard
// output is no console), broken between words: the same words in the same
// order as on one line each, an option's description continued under
// itself.
TEST(CliOptions, HelpLinesFitTheColumns) {
    // The program, each command, and each form of verify and plan has a help of its own. A new
    // command needs its line here to be checked.
    const std::vector<std::vector<std::string>> helps = {
        {"--help"},           {"text", "--help"},           {"csv", "--help"},
        {"verify", "--help"}, {"verify", "text", "--help"}, {"verify", "csv", "--help"},
        {"plan", "--help"},   {"plan", "text", "--help"},   {"plan", "csv", "--help"},
    };
    // Splitting at any whitespace drops line breaks and indentation, so two layouts of one text
    // give equal lists, while a lost, doubled or split word does not.
    const auto wordsOf = [](const std::string& text) {
        std::vector<std::string> words;
        std::istringstream in(text);
        for (std::string word; in >> word;)
            words.push_back(word);
        return words;
    };
    // Counts bytes, which equals columns as long as the help is plain ASCII.
    const auto widest = [](const std::string& text) {
        std::size_t most = 0;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            most = std::max(most, line.size());
        return most;
    };
    for (const std::vector<std::string>& args : helps) {
        const std::string shown = args.size() > 1 ? args[0] + " " + args[1] : args[0];
        // The pointers refer to strings held by helps, which outlives the loop. There is no null
        // at the end, so the count passed along is what bounds the array.
        std::vector<const char*> argv = {"morvane-cli"};
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        // Calls ParseCommandLine directly because the width is its third argument, which
        // Parse(args) does not take. The check inside is an EXPECT since an ASSERT cannot stand in
        // a function that returns a value.
        const auto help = [&](std::size_t columns) {
            const ParsedCommandLine p = ParseCommandLine(int(argv.size()), argv.data(), columns);
            EXPECT_EQ(p.exitStatus, kExitSuccess) << shown;
            return p.out;
        };
        // A width no line reaches gives the text with its breaks left out, the reference for the
        // narrower ones.
        const std::string unbroken = help(100000);
        // Keeps the test from passing for nothing: if no line were wider than 80, fitting into 80
        // would prove little.
        EXPECT_GT(widest(unbroken), 80u) << shown << ": nothing to break";
        // Ties the helper the other tests use to the default width, so what they see of the help
        // is laid out for kHelpColumns.
        EXPECT_EQ(Parse(args).out, help(kHelpColumns)) << shown;
        for (const std::size_t columns : {std::size_t(80), std::size_t(60), std::size_t(40)}) {
            const std::string broken = help(columns);
            EXPECT_LE(widest(broken), columns) << shown << "\n" << broken;
            // Fitting the width alone could be had by cutting text off; equal word lists rule that
            // out.
            EXPECT_EQ(wordsOf(broken), wordsOf(unbroken)) << shown << " at " << columns;
        }
    }
    // An option's description goes on under itself; where that leaves too
    // little room, under the option's name.
    const std::string text = Parse({"text", "--help"}).out;
    // The two spaces before and the one after select the option's own entry, not a mention of
    // --fsync inside a sentence.
    const std::size_t fsync = text.find("  --fsync ");
    ASSERT_NE(fsync, std::string::npos) << text;
    // The offset of the description from the start of the entry, the two leading spaces included.
    // The next line must be indented by as much.
    const std::size_t column = text.find("make the file's data", fsync) - fsync;
    const std::size_t next = text.find('\n', fsync) + 1;
    // Takes one character more than the indentation and compares it with itself, so this checks
    // the spaces before it; the check that it is no space follows. Were column 20, the line would
    // need exactly 20 spaces and then a word.
    EXPECT_EQ(text.substr(next, column + 1), std::string(column, ' ') + text[next + column])
        << text;
    EXPECT_NE(text[next + column], ' ');
    std::vector<const char*> argv = {"morvane-cli", "text", "--help"};
    // At 40 columns the description no longer stands beside the name: it starts on the next line,
    // six spaces in, four deeper than the option.
    const std::string narrow = ParseCommandLine(3, argv.data(), 40).out;
    EXPECT_NE(narrow.find("  --fsync\n      make the file's data"), std::string::npos) << narrow;
}

// A console's width loses one column, so 80 gives 79. Zero or less means there is no console and
// gives 80. The result does not go below 40: a console of 20 would give 19 and gets 40, so its
// lines are wider than it is.
TEST(CliOptions, HelpColumnsFollowTheConsole) {
    EXPECT_EQ(HelpColumns(0), 80u) << "no console";
    EXPECT_EQ(HelpColumns(-1), 80u);
    EXPECT_EQ(HelpColumns(80), 79u) << "the last column is left free";
    EXPECT_EQ(HelpColumns(200), 199u);
    EXPECT_EQ(HelpColumns(20), 40u);
}

// --size takes the most whole records that fit, at least one.
TEST(CliOptions, SizeGivesTheMostRecordsThatFit) {
    struct Case {
        std::vector<std::string> args; // the size and what shapes the record
        std::int64_t records;
        std::int64_t bytes;
    };
    // The header cases by hand: with LF the header takes 6 bytes and a record 4, so (1,024 - 6) /
    // 4 gives 254 records and 254 * 4 + 6 = 1,022 bytes. With CR LF they take 7 and 5, so (1,024 -
    // 7) / 5 gives 203 records and 203 * 5 + 7 = 1,022 bytes again. Leading zeros do not change
    // the base: 0010K is 10 * 1,024.
    const Case cases[] = {
        {{"text", "--size", "256"}, 1, 256},
        {{"text", "--size", "511"}, 1, 256},
        // Bare letters and the "iB" forms are powers of 1024, as in
        // head -c and truncate -s; the "B" forms powers of 1000.
        {{"text", "--size", "1K"}, 4, 1024},
        {{"text", "--size", "1k"}, 4, 1024},
        {{"text", "--size", "1KiB"}, 4, 1024},
        {{"text", "--size", "1KB"}, 3, 768},
        {{"text", "--size", "1M"}, 4096, 1048576},
        {{"text", "--size", "1MiB"}, 4096, 1048576},
        {{"text", "--size", "1MB"}, 3906, 999936},
        {{"text", "--size", "2G"}, 8388608, 2147483648},
        {{"text", "--size", "1GiB"}, 4194304, 1073741824},
        {{"text", "--size", "2GB"}, 7812500, 2000000000},
        {{"text", "--size", "1T"}, 4294967296, 1099511627776},
        {{"text", "--size=1TiB"}, 4294967296, 1099511627776},
        {{"text", "--size", "1TB"}, 3906250000, 1000000000000},
        {{"text", "--size", "1P"}, 4398046511104, 1125899906842624},
        {{"text", "--size", "1PiB"}, 4398046511104, 1125899906842624},
        {{"text", "--size", "1PB"}, 3906250000000, 1000000000000000},
        {{"text", "--size", "0010K"}, 40, 10240},
        {{"csv", "--size", "1G"}, 3715369, 1073741641},
        {{"csv", "--size", "1GB"}, 3460207, 999999823},
        {{"csv", "--size", "10", "--fields", "2", "--field-length", "0"}, 3, 9},
        // LF makes a record a byte shorter; the header line is counted
        // first ("f1,f2\n", 6 bytes, then records of 4).
        {{"text", "--size", "1K", "--newline", "lf"}, 4, 1020},
        {{"csv", "--size", "1K", "--fields", "2", "--field-length", "1", "--newline", "lf",
          "--header"},
         254,
         1022},
        {{"csv", "--size", "1K", "--fields", "2", "--field-length", "1", "--header"}, 203, 1022},
        // The largest sizes: the file stays within 64 bits.
        {{"text", "--size", "9223372036854775807", "--length", "1"},
         3074457345618258602,
         9223372036854775806},
        {{"text", "--size", "8388607TiB", "--length", "1"},
         3074456979114382677,
         9223370937343148031},
        {{"text", "--size", "8191P", "--length", "1"}, 3074082045649311061, 9222246136947933183},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // OUTPUT is added here, so a case holds just the command, the size and what shapes the
        // record.
        args.push_back("o");
        const ParsedCommandLine p = Parse(args);
        ASSERT_TRUE(p.Runs()) << c.args[2] << " " << p.err;
        EXPECT_EQ(p.job.records, c.records) << c.args[2];
        // Checks the record count and the file's bytes apart, since the bytes also include the
        // header line and the line ends.
        EXPECT_EQ(p.job.FileBytes(), c.bytes) << c.args[2];
        // The size is kept as text beside the record count, for the report that tells what --size
        // came to.
        EXPECT_FALSE(p.job.sizeText.empty());
    }
    // What the run then says of it, one record told as one.
    EXPECT_EQ(SizeText(Parse({"text", "--size", "511", "o"}).job),
              "--size 511: 1 record of 256 bytes, 256 bytes of 511");
    // The plural form, with the digits of the byte counts grouped.
    EXPECT_EQ(SizeText(Parse({"text", "--size", "1K", "o"}).job),
              "--size 1K: 4 records of 256 bytes, 1,024 bytes of 1,024");
    // A size that holds the header line and no record is refused.
    const ParsedCommandLine small =
        Parse({"csv", "--size", "16", "--fields", "3", "--field-length", "1", "--header", "o"});
    // The header "f1,f2,f3" with CR LF is 10 bytes and a record 3 + 2 + 2 = 7, so 17 bytes are the
    // least that would do and 16 fall one short.
    EXPECT_FALSE(small.Runs());
    EXPECT_TRUE(small.err.find("--size: 16 bytes hold no record of 7 bytes after the header "
                               "line of 10 bytes") != std::string::npos)
        << small.err;
    // --rate in bytes a second, with the suffixes of --size.
    EXPECT_EQ(Parse({"text", "--rate", "100M", "o"}).job.rate, 104857600);
    // GB counts in powers of 1000 here too, against the 100 * 1,048,576 that 100M gives above.
    EXPECT_EQ(Parse({"csv", "--rate", "1GB", "o"}).job.rate, 1000000000);
    EXPECT_EQ(Parse({"csv", "--rate", "1", "o"}).job.rate, 1);
    // 0 stands for no --rate at all. It cannot be typed, as "--rate 0" is refused, so the two do
    // not mix.
    EXPECT_EQ(Parse({"csv", "o"}).job.rate, 0);
}

TEST(CliOptions, SizeRefusals) {
    // The full list of suffixes is part of the message, so a suffix added to the parser has to be
    // added here as well.
    const std::string notASize = "is not a byte count: digits with no suffix or one of K, k, M, "
                                 "G, T, P, KiB, MiB, GiB, TiB, PiB (powers of 1024) or KB, MB, "
                                 "GB, TB, PB (powers of 1000)";
    // 256 is the default text record, 254 characters and CR LF; the cases below give no --length,
    // so they depend on that default.
    const std::string noRecord = "hold no record of 256 bytes";
    // Two kinds of refusal: text that is no size, and a proper size too small for one record. The
    // limits are tried just past the end: 8388608TiB is 2^23 * 2^40 and 8192P is 2^13 * 2^50, both
    // 2^63, one more than a signed 64-bit number holds. The digits of 9223372036854776KB fit by
    // themselves, and it is the multiplication by 1,000 that goes over.
    const std::pair<const char*, std::string> cases[] = {
        {"", notASize},
        {"K", notASize},
        {"KiB", notASize},
        // Case as documented, units in bytes only, nothing beyond P.
        {"1kB", notASize},
        {"1kb", notASize},
        {"1m", notASize},
        {"1E", notASize},
        {"1EiB", notASize},
        {"1kib", notASize},
        {"1Ki", notASize},
        {"1KiBB", notASize},
        {"1B", notASize},
        // No spaces, signs, points, exponents or other bases.
        {"1 K", notASize},
        {" 1K", notASize},
        {"1K ", notASize},
        {"+1K", notASize},
        {"-1K", notASize},
        {"1e3", notASize},
        {"1.5G", notASize},
        {"0x10", notASize},
        // Beyond 64 bits, before or after the suffix.
        {"9223372036854775808", notASize},
        {"8388608TiB", notASize},
        {"8192P", notASize},
        {"9223372036854776KB", notASize},
        {"9223372036854776K", notASize},
        {"99999999999999999999", notASize},
        // Fewer bytes than one record.
        {"0", "--size: 0 bytes " + noRecord},
        {"255", "--size: 255 bytes " + noRecord},
    };
    // The size is passed as a word of its own, so its spaces and signs reach the parser unchanged.
    for (const auto& [size, message] : cases) {
        const ParsedCommandLine p = Parse({"text", "--size", size, "o"});
        EXPECT_FALSE(p.Runs()) << "'" << size << "'";
        EXPECT_EQ(p.exitStatus, kExitUsage) << size;
        EXPECT_NE(p.err.find(message), std::string::npos) << size << "\n" << p.err;
    }
    // A record that would not fit in 64 bits fits in no size.
    const ParsedCommandLine huge = Parse({"csv", "--size", "8388607TiB", "--fields",
                                          "9223372036854775807", "--field-length", "255", "o"});
    // The size itself is valid, close to the limit. The record's length is what passes 64 bits, at
    // 255 bytes and a comma for each field; a product that wrapped round could look small and be
    // accepted, so it has to be caught before the division.
    EXPECT_FALSE(huge.Runs());
    EXPECT_NE(huge.err.find("hold no record"), std::string::npos) << huge.err;
}

TEST(CliOptions, VersionAndLongOutputPaths) {
    const ParsedCommandLine version = Parse({"--version"});
    EXPECT_FALSE(version.Runs());
    EXPECT_EQ(version.exitStatus, kExitSuccess);
    // The macro is joined to the strings beside it, so it must be defined as a string literal.
    EXPECT_EQ(version.out, "morvane-cli " MORVANE_VERSION "\n");
    // After the command's options, -- ends them: an OUTPUT may start with '-'.
    const ParsedCommandLine dashed = Parse({"text", "--records", "3", "--", "-x"});
    EXPECT_TRUE(dashed.Runs()) << dashed.err;
    // The dashes are dropped and the word after them is kept as it stands, not read as an option.
    EXPECT_EQ(dashed.job.output, "-x");

    // The dialog's 259-byte field is no limit here: a path is counted in
    // the system's own units (a Japanese character is three bytes of UTF-8
    // and one UTF-16 unit on Windows), up to what the system opens, the
    // \\?\ form of Windows included.
    std::string japanese; // 96 characters, 288 bytes of UTF-8
    // Three characters of three bytes each, 32 times over: 96 characters and 288 bytes, more than
    // 259 bytes but far fewer than 259 characters.
    for (int i = 0; i < 32; ++i)
        japanese += "データ";
    // A raw string, so each backslash stands for itself; the prefix is 7 characters long.
    std::string extended = R"(\\?\Z:\)";
    // Each round adds 7 characters, so 47 rounds bring the 7 of the prefix to 336. The cut to 330
    // leaves an "f" at the end, so the path ends in a name and not in a backslash.
    while (extended.size() < 330)
        extended += R"(folder\)";
    extended.resize(330);
    // The smaller of 260 and kLongestOutput keeps the first path within the limit wherever that
    // limit is lower. The second has exactly the longest length accepted; one character more is
    // refused in the test of refusals.
    for (const std::string& path : {std::string(std::min(std::size_t(260), kLongestOutput), 'p'),
                                    std::string(kLongestOutput, 'p'), japanese, extended}) {
        const ParsedCommandLine p = Parse({"text", path});
        // An EXPECT with the path's size in the message, so each length is tried and a failure
        // tells which one it was.
        EXPECT_TRUE(p.Runs()) << path.size() << " " << p.err;
    }
}

// Both bounds are inclusive, and nullopt stands for text that is no number as well as for one out
// of range. Comparing the optional with a value keeps a parsed 0 apart from a failure.
TEST(CliOptions, WholeNumbers) {
    EXPECT_EQ(ParseWholeNumber("0", 0, 10), 0);
    EXPECT_EQ(ParseWholeNumber("10", 0, 10), 10);
    EXPECT_EQ(ParseWholeNumber("11", 0, 10), std::nullopt);
    // A minus sign is allowed before zero and gives plain 0, whereas a minus sign with no digits
    // is no number.
    EXPECT_EQ(ParseWholeNumber("-0", -1, 1), 0);
    EXPECT_EQ(ParseWholeNumber("-1", 0, 1), std::nullopt);
    EXPECT_EQ(ParseWholeNumber("-", -1, 1), std::nullopt);
    EXPECT_EQ(ParseWholeNumber("", 0, 1), std::nullopt);
    EXPECT_EQ(ParseWholeNumber("9223372036854775807", 0, INT64_MAX), INT64_MAX);
    // The lowest value has no positive counterpart in 64 bits, so a reader that took the digits
    // first and negated them afterwards would fail on it.
    EXPECT_EQ(ParseWholeNumber("-9223372036854775808", INT64_MIN, 0), INT64_MIN);
    EXPECT_EQ(ParseWholeNumber("-9223372036854775809", INT64_MIN, 0), std::nullopt);
    EXPECT_EQ(ParseKeyWord("18446744073709551615"), 18446744073709551615u);
    EXPECT_EQ(ParseKeyWord("18446744073709551616"), std::nullopt);
    // Key words are unsigned and take no sign. strtoull would accept "-1" and wrap it to
    // 18446744073709551615, so it could not stand in here without a check for the sign.
    EXPECT_EQ(ParseKeyWord("-1"), std::nullopt);
}

} // namespace
