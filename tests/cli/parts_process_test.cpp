// Parts and verify in the built program, as a shell runs them: standard
// input from a pipe, the exit statuses, what is printed where, and the
// progress line of a check on a terminal.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "cli_process.h"
#include "engine_test_support.h"

using namespace clitest;
using namespace enginetest;

namespace {

// Makes files with the built program in the test's folder, runs verify on them, often after
// spoiling one, and compares the exit status and both output streams with values that follow from
// the size of a record. Steps within a test build on the files that earlier steps left, so their
// order matters. Parts are counted from 0 and records from 1 in both the options and the messages.
// The statuses expected here are 0 for a match or a finished run, 1 for a difference or a failed
// write, and 2 for bad usage or a file that cannot be read.
class PartsProcessTest : public ProcessTest {};

TEST_F(PartsProcessTest, PartsJoinAndVerifyReadsThemFromAPipe) {
    // A record is 7 fields of 9 characters, 6 commas and a two-byte line end: 63 + 6 + 2 = 71
    // bytes, so 5,000 records make the 355,000 bytes expected below.
    const std::string job = "csv --records 5000 --fields 7 --field-length 9 --seed 77";
    std::string command =
        "cd '" + dir.File("").string() + "' && \"$MORVANE_CLI\" " + job + " --quiet whole.csv";
    // The commands are chained with &&, so the first one that fails ends the chain and its status
    // becomes the status of the whole line.
    for (int k = 0; k < 3; ++k)
        command += " && \"$MORVANE_CLI\" " + job + " --quiet --parts 3 --part " +
                   std::to_string(k) + " part" + std::to_string(k);
    // The parts must be joined in rising order. A pipeline's status is that of its last command,
    // here verify, which gets "-" to read standard input.
    command += " && cat part0 part1 part2 | \"$MORVANE_CLI\" verify " + job + " -";
    const Finished f = RunShell(command);
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.out, "standard input: matches the job (355,000 bytes)\n");
    EXPECT_EQ(f.err, "");
    EXPECT_EQ(ReadFile(Path("whole.csv")).size(), 355000u);

    // A part from a pipe, checked as its part and as another.
    const Finished part = RunShell("\"$MORVANE_CLI\" verify " + job + " --parts 3 --part 1 - < '" +
                                   Path("part1") + "'");
    EXPECT_EQ(part.status, 0) << part.err;
    // Part 1 starts after floor(5000 / 3) = 1,666 records and ends at floor(10000 / 3) = 3,333,
    // which is 1,667 records of 71 bytes, or 118,357.
    EXPECT_EQ(part.out, "standard input: matches part 1 of 3 (records 1,667 to 3,333) of the job "
                        "(118,357 bytes)\n");
    // Parts 1 and 2 both hold 1,667 records, so the length cannot tell them apart and only the
    // content gives the mismatch away. --quiet does not silence a difference.
    const Finished wrong = RunShell("\"$MORVANE_CLI\" verify " + job +
                                    " --quiet --parts 3 --part 2 - < '" + Path("part1") + "'");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(Contains(wrong.out, "standard input: differs from part 2 of 3 (records 3,334 to "
                                    "5,000) of the job at byte offset 0 (record 3,334, field 1, "
                                    "character 1)"))
        << wrong.out;
}

TEST_F(PartsProcessTest, ExitStatusesAndWhereTheWordsGo) {
    // A record is 10 characters and a two-byte line end, 12 bytes, so the job has 480 bytes and
    // each of its 4 parts has 120.
    const std::vector<std::string> job = {"text", "--records", "40",     "--length",
                                          "10",   "--key",     "5,6,7,8"};
    std::vector<std::string> make = job;
    make.insert(make.end(), {"--parts", "4", "--part", "3", Path("p3")});
    const Finished made = RunCli(make);
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(Contains(made.err, "wrote 120 bytes of part 3 of 4 (records 31 to 40) to "))
        << made.err;

    struct Case {
        std::vector<std::string> extra;
        int status;
        const char* out;
        // For both out and err an empty string demands that the stream be empty, while other text
        // need only occur somewhere in it.
        const char* err;
    };
    // A file that does not exist gives status 2 when checked plainly, but status 1 when --parts
    // asks for a check of the parts' files: there it counts as a part still to be made.
    const Case cases[] = {
        {{"--parts", "4", "--part", "3", Path("p3")}, 0, "matches part 3 of 4", ""},
        {{"--parts", "4", "--part", "3", "--quiet", Path("p3")}, 0, "", ""},
        {{Path("p3")}, 1, "differs from the job at byte offset 0", ""},
        {{"--quiet", Path("p3")}, 1, "differs from the job", ""},
        {{Path("missing")}, 2, "", "cannot open "},
        {{"--parts", "4", Path("p3")}, 2, "", "verify --parts 4: give the 4 parts' files"},
        {{"--part", "3", Path("p3"), Path("p3")}, 2, "", "FILE: give one file"},
        {{"--parts", "1", Path("missing")}, 1, "missing, where the job has 480 bytes\n", ""},
        {{"--chars", "hex", Path("p3")}, 2, "", "--chars"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = job;
        args.insert(args.begin(), "verify");
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Finished f = RunCli(args);
        EXPECT_EQ(f.status, c.status) << f.out << f.err;
        EXPECT_TRUE(std::string(c.out).empty() ? f.out.empty() : Contains(f.out, c.out)) << f.out;
        EXPECT_TRUE(std::string(c.err).empty() ? f.err.empty() : Contains(f.err, c.err)) << f.err;
    }
    // Nothing after verify, and verify's own help.
    EXPECT_EQ(RunCli({"verify"}).status, 2);
    const Finished help = RunCli({"verify", "text", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "Usage: morvane-cli verify text [OPTIONS] (--key K0,K1,K2,K3 "
                                   "| --seed T) FILE..."))
        << help.out;
    EXPECT_TRUE(Contains(RunCli({"--help"}).out, "verify")) << "listed with the subcommands";
}

// The four parts' files checked at once, each against its own part: a
// fault planted in one, then one part missing and one cut short, then a
// part that cannot be read at all.
TEST_F(PartsProcessTest, VerifyOfEveryPartNamesThePartsToMakeAgain) {
    // The sizes below imply 46 bytes a record: 5 fields of 8 characters, 4 commas and the line
    // end. Since 1,001 does not divide by 4, part 3 has 251 records (11,546 bytes) and the others
    // 250 (11,500 bytes).
    const std::vector<std::string> job = {"csv", "--records", "1001",   "--fields",
                                          "5",   "--key",     "3,1,4,1"};
    std::vector<std::string> check = job;
    check.insert(check.begin(), "verify");
    check.insert(check.end(), {"--parts", "4"});
    for (int k = 0; k < 4; ++k) {
        std::vector<std::string> make = job;
        make.insert(make.end(), {"--quiet", "--parts", "4", "--part", std::to_string(k),
                                 Path("p." + std::to_string(k))});
        ASSERT_EQ(RunCli(make).status, 0);
        // The files are given in part order, as the first file is checked against part 0, the next
        // against part 1 and so on.
        check.push_back(Path("p." + std::to_string(k)));
    }
    Finished f = RunCli(check);
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_TRUE(Contains(f.out, "p.3: matches part 3 of 4 (records 751 to 1,001) of the job "
                                "(11,546 bytes)\n"
                                "all 4 parts match the job (46,046 bytes)\n"))
        << f.out;
    // Position 2 is just behind "verify" and "csv". The option stays in check for the later runs
    // too, which therefore print only about parts that fail.
    check.insert(check.begin() + 2, "--quiet");
    f = RunCli(check);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.out + f.err, "");

    // Record 251 is part 1's first: its third field starts at offset 18.
    std::string bytes = ReadFile(Path("p.1"));
    // Two fields of 8 characters, each with its comma, come before the third: 2 * 9 = 18.
    bytes[18] = '*';
    WriteFile(Path("p.1"), bytes);
    f = RunCli(check);
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.err, "");
    EXPECT_TRUE(Contains(f.out, "p.1: differs from part 1 of 4 (records 251 to 500) of the job at "
                                "byte offset 18 (record 251, field 3, character 1)"))
        << f.out;
    EXPECT_TRUE(Contains(f.out, "1 of 4 parts differs from the job (part 1); the first difference "
                                "is in part 1, " +
                                    Path("p.1") + ": make it again with --parts 4 --part 1\n"))
        << f.out;

    std::filesystem::remove(Path("p.0"));
    bytes = ReadFile(Path("p.3"));
    // 51 bytes are one whole record and 5 bytes of the next, so the file ends inside a field. Part
    // 1 still has its planted fault, which makes three bad parts with the missing one.
    WriteFile(Path("p.3"), bytes.substr(0, 51));
    f = RunCli(check);
    EXPECT_EQ(f.status, 1);
    EXPECT_TRUE(Contains(f.out, Path("p.0") + ": missing, where part 0 of 4 (records 1 to 250) "
                                              "of the job has 11,500 bytes\n"))
        << f.out;
    EXPECT_TRUE(Contains(f.out, Path("p.3") + ": shorter than part 3 of 4")) << f.out;
    EXPECT_TRUE(Contains(f.out, "3 of 4 parts differ from the job (parts 0, 1, 3); the first "
                                "difference is in part 0"))
        << f.out;

    // With --json a line a part, in part order, and nothing else.
    std::vector<std::string> json = check;
    // check still holds --quiet, yet the matching part 2 gets its line of JSON as well.
    json.insert(json.begin() + 2, "--json");
    f = RunCli(json);
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.err, "");
    std::istringstream lines(f.out);
    const char* const outcomes[] = {"missing", "differs", "match", "shorter"};
    std::string text;
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(std::getline(lines, text)) << f.out;
        const nlohmann::json object = nlohmann::json::parse(text);
        EXPECT_EQ(object["part"], k) << text;
        EXPECT_EQ(object["path"], Path("p." + std::to_string(k))) << text;
        EXPECT_EQ(object["outcome"], outcomes[k]) << text;
        // This is the status of the one part, so part 2 has 0 although the run as a whole ends
        // with 1.
        EXPECT_EQ(object["exit_status"], k == 2 ? 0 : 1) << text;
    }
    EXPECT_FALSE(std::getline(lines, text)) << f.out;

    // A folder in a part's place cannot be read: bad usage, the others
    // still told.
    std::filesystem::create_directory(Path("p.0"));
    f = RunCli(check);
    // The unreadable part raises the status from 1 to 2 and is left out of the count of parts that
    // differ.
    EXPECT_EQ(f.status, 2);
    EXPECT_TRUE(Contains(f.err, "cannot read " + Path("p.0"))) << f.err;
    EXPECT_TRUE(Contains(f.out, "2 of 4 parts differ from the job (parts 1, 3)")) << f.out;

    // The command to run again is one a shell takes: its numbers are not
    // grouped, however many parts there are.
    std::vector<std::string> many = {"verify", "text",  "--records", "1000",    "--length",
                                     "1",      "--key", "1,2,3,4",   "--parts", "1000"};
    for (int k = 0; k < 1000; ++k)
        many.push_back(Path("none." + std::to_string(k)));
    // None of these files exists, so all 1,000 parts count as differing. The message lists the
    // first ten and sums up the other 990.
    f = RunCli(many);
    EXPECT_EQ(f.status, 1);
    EXPECT_TRUE(Contains(f.out, "1,000 of 1,000 parts differ from the job (parts 0, 1, 2, 3, 4, 5, "
                                "6, 7, 8, 9 and 990 more)"))
        << f.out;
    EXPECT_TRUE(Contains(f.out, ": make each again with --parts 1000 --part K\n")) << f.out;
}

// plan's lines name the parts that, made and joined, are the file; and
// a plan that standard output refuses is a failure.
TEST_F(PartsProcessTest, PlanNamesThePartsAndFailsOnAFullDevice) {
    const Finished names = RunShell("cd '" + dir.File("").string() +
                                    "' && \"$MORVANE_CLI\" plan text --records 30 --length 3 "
                                    "--parts 11 --names d.txt");
    EXPECT_EQ(names.status, 0) << names.err;
    // The highest part number is 10, so the numbers are padded to two digits and the names sort in
    // part order, as a shell's d.txt.* needs to join them correctly.
    EXPECT_TRUE(Contains(names.out, "d.txt.00\nd.txt.01\n")) << names.out;
    EXPECT_TRUE(Contains(names.out, "d.txt.09\nd.txt.10\n")) << names.out;

    // Linux lets /dev/full be opened, but writes to it fail as on a full disk.
    const int device = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(device, 0);
    // The pair gives the child's standard output and standard error. With -1 a stream is still
    // captured, so the error text can be read from full.err.
    const Finished full =
        RunCli({"plan", "csv", "--records", "100000", "--parts", "100000"}, {device, -1});
    ::close(device);
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(Contains(full.err, "cannot write standard output")) << full.err;
}

TEST_F(PartsProcessTest, CheckDrawsTheProgressLineOnATerminal) {
    const std::vector<std::string> job = {"csv", "--records", "200000", "--seed", "4"};
    std::vector<std::string> make = job;
    make.insert(make.end(), {"--quiet", Path("p.csv")});
    ASSERT_EQ(RunCli(make).status, 0);

    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::vector<std::string> check = job;
    check.insert(check.begin(), "verify");
    check.push_back(Path("p.csv"));
    // Only standard error is the terminal. The result goes to standard output, which is captured
    // apart from the progress line.
    const Finished f = RunCli(check, {-1, slave});
    ::close(slave);
    std::string shown;
    char buffer[4096];
    ssize_t n;
    // The child has ended by now, and what it drew waits in the terminal's buffer. Our own slave
    // descriptor must be closed before this loop: with no slave left open, read fails once the
    // buffer is drained, but otherwise it would block for good.
    while ((n = ::read(master, buffer, sizeof buffer)) > 0)
        shown.append(buffer, std::size_t(n));
    ::close(master);
    EXPECT_EQ(f.status, 0);
    // The line starts with a carriage return so that it overwrites the one drawn before. Megabytes
    // are decimal here: 57,800,000 bytes show as 57.8 MB.
    EXPECT_TRUE(Contains(shown, "\r[####################] 100%  57.8 MB of 57.8 MB  ")) << shown;
    EXPECT_TRUE(Contains(f.out, "matches the job (57,800,000 bytes)")) << f.out;
}

} // namespace
