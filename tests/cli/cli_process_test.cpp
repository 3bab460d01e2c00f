// morvane-cli run as a user runs it: real files, pipes, a terminal, a full
// device and an interrupt, each judged by the exit status, the messages
// and the bytes that reached the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "cli_process.h"
#include "engine_test_support.h"
#include "platform/core/cores.h"

using namespace clitest;
using namespace enginetest;

namespace {

class CliProcessTest : public ProcessTest {
protected:
    // The program run with a job's arguments and then extra ones.
    static Finished RunWith(std::vector<std::string> args, const std::vector<std::string>& extra) {
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCli(args);
    }
};

TEST_F(CliProcessTest, FilesEqualTheGoldenFiles) {
    Finished text = RunCli(
        {"text", "--records", "3", "--length", "5", "--seed", "1700000000", Path("golden.txt")});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(ReadFile(Path("golden.txt")), ReadDataFile("text_alnum_3x5.bin"));
    EXPECT_TRUE(Contains(text.err, "key 1700000000,1700000000,1700000000,1700000000")) << text.err;
    EXPECT_TRUE(Contains(text.err, "wrote 21 bytes to " + Path("golden.txt"))) << text.err;
    EXPECT_TRUE(text.out.empty());

    Finished csv = RunCli({"csv", "--records", "2", "--fields", "3", "--field-length", "4", "--key",
                           "1700000000,1700000000,1700000000,1700000000", Path("golden.csv")});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(ReadFile(Path("golden.csv")), ReadDataFile("csv_alnum_2x3x4.bin"));
}

TEST_F(CliProcessTest, SeedEqualsTheKeyOfItsLow32Bits) {
    struct Case {
        const char* seed;
        const char* word;
    };
    for (const Case& c : {Case{"-1", "4294967295"}, Case{"1700000000", "1700000000"},
                          Case{"6000000000", "1705032704"}}) {
        const std::string w = c.word;
        ASSERT_EQ(RunCli({"text", "--records", "50", "--length", "33", "--seed", c.seed,
                          Path("seed.txt")})
                      .status,
                  0);
        ASSERT_EQ(RunCli({"text", "--records", "50", "--length", "33", "--key",
                          w + "," + w + "," + w + "," + w, Path("key.txt")})
                      .status,
                  0);
        const std::string seeded = ReadFile(Path("seed.txt"));
        EXPECT_EQ(seeded.size(), 50u * 35) << c.seed;
        EXPECT_EQ(seeded, ReadFile(Path("key.txt"))) << c.seed;
    }
}

// Runs started within one second without a key must not make one file
// several times; the key each run tells remakes its file.
TEST_F(CliProcessTest, RunsWithoutAKeyGetFreshKeysThatRemakeTheirFiles) {
    std::vector<std::string> files;
    std::string toldKey;
    for (int i = 0; i < 3; ++i) {
        const std::string out = Path("fresh" + std::to_string(i) + ".txt");
        const Finished run = RunCli({"text", "--records", "20", "--length", "40", out});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::size_t at = run.err.find("key ");
        ASSERT_NE(at, std::string::npos) << run.err;
        toldKey = run.err.substr(at + 4, run.err.find(' ', at + 4) - at - 4);
        files.push_back(ReadFile(out));
    }
    EXPECT_NE(files[0], files[1]);
    EXPECT_NE(files[1], files[2]);
    EXPECT_NE(files[0], files[2]);
    ASSERT_EQ(
        RunCli({"text", "--records", "20", "--length", "40", "--key", toldKey, Path("again.txt")})
            .status,
        0);
    EXPECT_EQ(ReadFile(Path("again.txt")), files[2]) << toldKey;
}

// --fsync changes no byte; a sync that fails (/dev/null keeps nothing to
// sync) fails the run, as dd conv=fsync does, and is told as the sync.
TEST_F(CliProcessTest, FsyncKeepsTheBytesAndAFailedSyncFailsTheRun) {
    const std::vector<std::string> job = {"csv", "--records", "300", "--key", "5,6,7,8"};
    auto with = [&](const std::vector<std::string>& extra) { return RunWith(job, extra); };
    ASSERT_EQ(with({Path("plain.csv")}).status, 0);
    const Finished synced = with({"--fsync", Path("synced.csv")});
    EXPECT_EQ(synced.status, 0) << synced.err;
    EXPECT_TRUE(Contains(synced.err, "wrote 86,700 bytes")) << synced.err;
    EXPECT_EQ(ReadFile(Path("synced.csv")), ReadFile(Path("plain.csv")));

    EXPECT_EQ(with({"/dev/null"}).status, 0);
    const Finished failed = with({"--fsync", "/dev/null"});
    EXPECT_EQ(failed.status, 1);
    // Every byte was written: the message says that the sync failed.
    EXPECT_TRUE(Contains(failed.err, "wrote 86,700 bytes to /dev/null, but the sync to the disk "
                                     "(--fsync) failed: Invalid argument"))
        << failed.err;
    const Finished json = with({"--fsync", "--json", "/dev/null"});
    EXPECT_EQ(json.status, 1);
    EXPECT_TRUE(Contains(json.err, R"("error":"the sync to the disk (--fsync) failed: Invalid)"))
        << json.err;
}

// --threads changes no byte, and takes 1 to 256 whatever the cores, as
// make -j and xz -T do: more threads than cores share them out. Under an
// affinity of one core the default makes on that one, and --threads 2
// still runs two.
TEST_F(CliProcessTest, ThreadsKeepTheBytesWhateverTheCores) {
    const std::vector<std::string> job = {"text", "--records", "20000", "--key", "5,6,7,8"};
    auto with = [&](const std::vector<std::string>& extra) { return RunWith(job, extra); };
    ASSERT_EQ(with({Path("all.txt")}).status, 0);
    const std::string all = ReadFile(Path("all.txt"));
    ASSERT_EQ(all.size(), 20000u * 256);
    const int cores = platform::UsableCores();
    for (const int threads : {1, 2, 7, cores + 1, 64, 256}) {
        SCOPED_TRACE(threads);
        const Finished run = with({"--threads", std::to_string(threads), Path("n.txt")});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(ReadFile(Path("n.txt")) == all);
    }
    const Finished over = with({"--threads", "257", Path("over.txt")});
    EXPECT_EQ(over.status, 2);
    EXPECT_TRUE(Contains(over.err, "--threads: '257' is not a whole number from 1 to 256"))
        << over.err;
    EXPECT_FALSE(std::filesystem::exists(Path("over.txt")));

    // The child inherits this thread's affinity.
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const Finished two = with({"--threads", "2", Path("two.txt")});
    const Finished single = with({Path("single.txt")});
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_TRUE(ReadFile(Path("two.txt")) == all);
    EXPECT_EQ(single.status, 0) << single.err;
    EXPECT_TRUE(ReadFile(Path("single.txt")) == all);
}

// The engine run in this process with the same settings and key is the
// reference: the program must add, drop or change nothing.
TEST_F(CliProcessTest, FilesEqualTheEnginesForTheSameKey) {
    struct Case {
        std::vector<std::string> args;
        bool csv;
        std::int64_t count, a, b;
        CharMode mode;
    };
    const Case cases[] = {
        {{"text", "--records", "2000", "--length", "77", "--chars", "digits"},
         false,
         2000,
         77,
         0,
         CharMode::Digits},
        {{"text", "--records", "150", "--length", "1", "--chars", "letters"},
         false,
         150,
         1,
         0,
         CharMode::Letters},
        {{"csv", "--records", "1500", "--fields", "7", "--field-length", "5"},
         true,
         1500,
         7,
         5,
         CharMode::Alphanumeric},
        {{"csv", "--records", "40", "--fields", "3", "--field-length", "0", "--chars", "digits"},
         true,
         40,
         3,
         0,
         CharMode::Digits},
    };
    const std::uint64_t key[4] = {11, 22, 33, 18446744073709551557u};
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--key", "11,22,33,18446744073709551557", Path("cli")});
        const Finished cli = RunCli(args);
        ASSERT_EQ(cli.status, 0) << cli.err;

        target.key = RunKey{key[0], key[1], key[2], key[3]};
        if (c.csv) {
            SetCsv(c.count, c.a, c.b, c.mode);
            RunCsv(dir.File("engine"));
        } else {
            SetText(c.count, c.a, c.mode);
            RunText(dir.File("engine"));
        }
        ASSERT_EQ(result.outcome, RunOutcome::Success);
        const std::string expected = ReadFile(dir.File("engine"));
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(ReadFile(Path("cli")), expected) << c.args[0] << " " << c.args[2];
    }
}

TEST_F(CliProcessTest, StandardOutputEqualsTheFile) {
    const std::vector<std::string> job = {"csv", "--records", "3000", "--seed", "3"};
    std::vector<std::string> toFile = job;
    toFile.push_back(Path("out.csv"));
    ASSERT_EQ(RunCli(toFile).status, 0);
    std::vector<std::string> toStdout = job;
    toStdout.push_back("-");
    const Finished piped = RunCli(toStdout);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out.size(), 3000u * 289);
    EXPECT_EQ(piped.out, ReadFile(Path("out.csv")));
    EXPECT_TRUE(Contains(piped.err, "to standard output")) << piped.err;
}

// A paced run makes the same bytes to a pipe and to a file, in writes of
// at most 1,000,000 bytes (strace-free: the pipe's reader takes what comes).
TEST_F(CliProcessTest, RateKeepsTheBytesToAPipeAndAFile) {
    const std::vector<std::string> job = {"csv", "--records", "20000",  "--newline",
                                          "lf",  "--header",  "--seed", "9"};
    std::vector<std::string> fast = job;
    fast.push_back(Path("fast.csv"));
    ASSERT_EQ(RunCli(fast).status, 0);
    std::vector<std::string> paced = job;
    paced.insert(paced.end(), {"--rate", "1G", "-"});
    const Finished piped = RunCli(paced);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == ReadFile(Path("fast.csv")));
    paced.back() = Path("paced.csv");
    const Finished toFile = RunCli(paced);
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_TRUE(ReadFile(Path("paced.csv")) == ReadFile(Path("fast.csv")));
}

TEST_F(CliProcessTest, PipesIntoGzip) {
    const Finished shell = RunShell("\"$MORVANE_CLI\" csv --records 20000 --seed 12 --quiet - | "
                                    "gzip -c > '" +
                                    Path("data.csv.gz") + "' && gzip -dc '" + Path("data.csv.gz") +
                                    "' > '" + Path("unzipped.csv") + "'");
    ASSERT_EQ(shell.status, 0) << shell.err;
    EXPECT_TRUE(shell.err.empty()) << shell.err;
    ASSERT_EQ(RunCli({"csv", "--records", "20000", "--seed", "12", Path("direct.csv")}).status, 0);
    const std::string unzipped = ReadFile(Path("unzipped.csv"));
    EXPECT_EQ(unzipped.size(), 20000u * 289);
    EXPECT_EQ(unzipped, ReadFile(Path("direct.csv")));
}

TEST_F(CliProcessTest, RefusalsAndDryRunsLeaveAnExistingFileUntouched) {
    const std::string out = Path("existing.txt");
    WriteFile(out, "keep me");
    const std::vector<std::vector<std::string>> refused = {
        {"text", "--records", "-1", out},
        {"text", "--length", "0", out},
        {"text", "--length", "2047483649", out},
        {"csv", "--field-length", "256", out},
        {"csv", "--records", "12ab", out},
        {"text", "--records", "9223372036854775807", out},
        {"text", "--seed", "1", "--key", "1,2,3,4", out},
        {"text", "--chars", "octal", out},
        {"csv", "--newline", "cr", out},
        {"text", "--header", out},
        {"text", "--rate", "0", out},
        {"csv", "--rate", "-5", out},
        {"text", "--rate", "fast", out},
    };
    for (const auto& args : refused) {
        const Finished f = RunCli(args);
        EXPECT_EQ(f.status, 2) << args[1] << " " << args[2];
        EXPECT_TRUE(Contains(f.err, args[1])) << f.err;
        EXPECT_EQ(ReadFile(out), "keep me") << args[1] << " " << args[2];
    }
    const Finished dry = RunCli({"text", "--dry-run", out});
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(ReadFile(out), "keep me");
    // A value given to the flag is refused, whatever it would mean.
    for (const char* flag : {"--dry-run=0", "--dry-run=no", "--dry-run=-1", "--dry-run=false"}) {
        const Finished f = RunCli({"text", "--records", "1", flag, out});
        EXPECT_EQ(f.status, 2) << flag;
        EXPECT_TRUE(Contains(f.err, "--dry-run takes no value")) << f.err;
        EXPECT_EQ(ReadFile(out), "keep me") << flag;
    }
}

TEST_F(CliProcessTest, DryRunPrintsTheDialogsSizeTexts) {
    const Finished text = RunCli({"text", "--dry-run", Path("never.txt")});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "record length  254\n"
                        "data size      256M 000K 000\n"
                        "bytes          256,000,000\n");
    EXPECT_TRUE(text.err.empty()) << text.err;
    const Finished csv = RunCli({"csv", "--dry-run", Path("never.csv")});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out, "record length  287\n"
                       "data size      289M 000K 000\n"
                       "bytes          289,000,000\n");
    EXPECT_FALSE(std::filesystem::exists(Path("never.txt")));
    EXPECT_FALSE(std::filesystem::exists(Path("never.csv")));
    // From 10^15 bytes the dialog's display has no units left; the dry run
    // gives the bytes grouped rather than an empty size.
    const Finished peta =
        RunCli({"text", "--records", "1000000000000", "--length", "998", "--dry-run", "o"});
    EXPECT_EQ(peta.status, 0);
    EXPECT_TRUE(Contains(peta.out, "data size      1,000,000,000,000,000\n")) << peta.out;
    const Finished petaJson = RunCli(
        {"text", "--records", "1000000000000", "--length", "998", "--dry-run", "--json", "o"});
    EXPECT_TRUE(Contains(petaJson.out, "\"data_size\":\"1,000,000,000,000,000\"")) << petaJson.out;
}

TEST_F(CliProcessTest, FailedRunsExitOneAndSayWhy) {
    const Finished full = RunCli({"text", "--records", "100000", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(Contains(full.err, "disk full: /dev/full is incomplete")) << full.err;

    const int device = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(device, 0);
    const Finished fullPipe = RunCli({"csv", "--records", "10", "--quiet", "-"}, {device, -1});
    ::close(device);
    EXPECT_EQ(fullPipe.status, 1);
    EXPECT_TRUE(Contains(fullPipe.err, "disk full: standard output is incomplete")) << fullPipe.err;

    const Finished missing = RunCli({"text", Path("no/such/dir.txt")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Contains(missing.err,
                         "cannot open " + Path("no/such/dir.txt") + ": No such file or directory"))
        << missing.err;
}

TEST_F(CliProcessTest, QuietSuccessPrintsNothing) {
    const Finished quiet = RunCli({"text", "--records", "10", "--quiet", Path("q.txt")});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_TRUE(quiet.err.empty()) << quiet.err;
    EXPECT_TRUE(quiet.out.empty());
    EXPECT_EQ(ReadFile(Path("q.txt")).size(), 10u * 256);
}

// A pseudo-terminal in place of a real one.
class Terminal {
public:
    explicit Terminal(int columns = 80) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        m_ok = ::openpty(&m_master, &m_slave, nullptr, nullptr, &size) == 0;
    }
    void Resize(int columns) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(m_master, TIOCSWINSZ, &size);
    }
    ~Terminal() {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    bool ok() const { return m_ok; }
    int Slave() const { return m_slave; }
    // What has been shown so far, while the child runs.
    const std::string& ShownSoFar() {
        pollfd ready = {m_master, POLLIN, 0};
        char buffer[4096];
        ssize_t n;
        while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) &&
               (n = ::read(m_master, buffer, sizeof buffer)) > 0)
            m_shown.append(buffer, std::size_t(n));
        return m_shown;
    }
    // Everything shown, once the child has gone: the test's own end of
    // the terminal is closed first, so that reading ends.
    std::string Shown() {
        ::close(m_slave);
        m_slave = -1;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_master, buffer, sizeof buffer)) > 0)
            m_shown.append(buffer, std::size_t(n));
        return m_shown;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    bool m_ok = false;
    std::string m_shown;
};

// The progress lines as drawn: each redraw starts with a carriage return
// and ends at the erase sequence.
std::vector<std::string> DrawnLines(const std::string& shown) {
    std::vector<std::string> lines;
    const std::regex drawn("\r([^\r\n\x1b]*)\x1b\\[K");
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), drawn);
         it != std::sregex_iterator(); ++it)
        lines.push_back((*it)[1]);
    return lines;
}

// Help fits the terminal it is shown on, leaving its last column free,
// and 80 columns anywhere else.
TEST_F(CliProcessTest, HelpFitsTheTerminalsWidth) {
    const auto widest = [](const std::string& text) {
        std::size_t most = 0;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            most = std::max(most, line.size());
        }
        return most;
    };
    const Finished piped = RunCli({"text", "--help"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_LE(widest(piped.out), 80u) << piped.out;
    EXPECT_GT(widest(piped.out), 70u) << piped.out;
    for (const int columns : {120, 60}) {
        Terminal terminal(columns);
        ASSERT_TRUE(terminal.ok());
        const Finished f = RunCli({"text", "--help"}, {terminal.Slave(), -1});
        EXPECT_EQ(f.status, 0);
        const std::string shown = terminal.Shown();
        EXPECT_TRUE(Contains(shown, "--fsync")) << shown;
        EXPECT_LE(widest(shown), std::size_t(columns - 1)) << shown;
        EXPECT_GT(widest(shown), std::size_t(columns - 12)) << shown;
    }
}

TEST_F(CliProcessTest, StandardOutputThatIsATerminalIsRefused) {
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "message");
        Terminal terminal;
        ASSERT_TRUE(terminal.ok());
        std::vector<std::string> args = {"text", "--records", "10", "-"};
        if (json)
            args.insert(args.begin() + 1, "--json");
        const Finished f = RunCli(args, {terminal.Slave(), -1});
        EXPECT_EQ(f.status, 2);
        if (json)
            EXPECT_EQ(f.err, "{\"outcome\":\"usage\",\"exit_status\":2,\"error\":\"standard "
                             "output is a terminal; redirect it to a file or a pipe, or give a "
                             "file name\"}\n");
        else
            EXPECT_TRUE(Contains(f.err, "standard output is a terminal")) << f.err;
        EXPECT_EQ(terminal.Shown(), "");
    }
}

TEST_F(CliProcessTest, ProgressIsDrawnOnATerminalOnly) {
    {
        Terminal terminal;
        ASSERT_TRUE(terminal.ok());
        const Finished f =
            RunCli({"csv", "--records", "200000", Path("p.csv")}, {-1, terminal.Slave()});
        EXPECT_EQ(f.status, 0);
        const std::string shown = terminal.Shown();
        EXPECT_TRUE(Contains(shown, "key ")) << shown;
        EXPECT_TRUE(Contains(shown, "\r[####################] 100%  57.8 MB of 57.8 MB  "))
            << shown;
        EXPECT_TRUE(Contains(shown, " MB/s  ETA ")) << shown;
        EXPECT_TRUE(Contains(shown, "wrote 57,800,000 bytes")) << shown;
    }
    {
        Terminal terminal;
        ASSERT_TRUE(terminal.ok());
        const Finished f = RunCli({"csv", "--records", "200000", "--quiet", Path("p.csv")},
                                  {-1, terminal.Slave()});
        EXPECT_EQ(f.status, 0);
        EXPECT_EQ(terminal.Shown(), "");
    }
    // Standard error piped (a log): the key and the summary, no bar.
    const Finished logged = RunCli({"csv", "--records", "200000", Path("p.csv")});
    EXPECT_EQ(logged.status, 0);
    EXPECT_FALSE(Contains(logged.err, "[")) << logged.err;
    EXPECT_TRUE(Contains(logged.err, "wrote 57,800,000 bytes")) << logged.err;
}

// Stopped by a signal, the program stops the run, which ends on a whole
// record with everything staged written; the message says how much that
// was, and those bytes are the start of the file the same job makes in
// full.
TEST_F(CliProcessTest, StopSignalsEndCleanlyOnAWholeRecord) {
    struct Case {
        int signal;
        int status;
        const char* said;
    };
    for (const Case& c : {Case{SIGINT, 130, "interrupted"}, Case{SIGTERM, 143, "terminated"},
                          Case{SIGHUP, 129, "hung up"}}) {
        const std::string path = Path("stopped.txt");
        std::filesystem::remove(path);
        CliProcess process({"text", "--records", "100000000", "--seed", "8", path});
        // The first bytes reach the file when the staging block first fills.
        ASSERT_TRUE(WaitForBytes(path));
        ASSERT_EQ(::kill(process.Pid(), c.signal), 0);
        const Finished f = process.Wait();
        EXPECT_EQ(f.signal, 0) << c.said;
        EXPECT_EQ(f.status, c.status) << f.err;

        std::smatch match;
        const std::regex told(std::string(c.said) +
                              ": ([0-9,]+) bytes \\(([0-9,]+) whole records\\) reached ");
        ASSERT_TRUE(std::regex_search(f.err, match, told)) << f.err;
        const auto number = [](std::string text) {
            text.erase(std::remove(text.begin(), text.end(), ','), text.end());
            return std::stoll(text);
        };
        const long long bytes = number(match[1]);
        const long long records = number(match[2]);
        EXPECT_GT(records, 0);
        EXPECT_LT(records, 100000000);
        EXPECT_EQ(bytes, records * 256);
        const std::string file = ReadFile(path);
        EXPECT_EQ(static_cast<long long>(file.size()), bytes);

        ASSERT_EQ(RunCli({"text", "--records", std::to_string(records), "--seed", "8", "--quiet",
                          Path("remade.txt")})
                      .status,
                  0);
        EXPECT_TRUE(file == ReadFile(Path("remade.txt")))
            << c.said << ": the stopped file is not the remade one";
    }
}

// A run that cannot reach its stop (a reader that takes nothing) ends at
// the second signal, by that signal.
TEST_F(CliProcessTest, SecondSignalEndsAtOnce) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    CliProcess process({"text", "--records", "100000000", "--quiet", "-"}, {ends[1], -1});
    ::close(ends[1]);
    // The run is held up on the full pipe, its stop handler in place.
    ASSERT_TRUE(WaitForHandler(process.Pid(), SIGTERM));
    ASSERT_TRUE(WaitForFullPipe(ends[0]));
    ASSERT_EQ(::kill(process.Pid(), SIGTERM), 0);
    // The first signal has been taken once the handler has given the
    // next one its default: two sent at once could be taken as one.
    ASSERT_TRUE(WaitForHandler(process.Pid(), SIGTERM, false));
    ASSERT_EQ(::kill(process.Pid(), SIGTERM), 0);
    const Finished f = process.Wait();
    ::close(ends[0]);
    EXPECT_EQ(f.signal, SIGTERM);
    EXPECT_FALSE(Contains(f.err, "terminated:")) << f.err;
}

TEST_F(CliProcessTest, ReportThatCannotBeWrittenFails) {
    const std::string out = Path("existing.txt");
    WriteFile(out, "keep me");
    // Two parts of a small job, for verify to report on.
    const std::vector<std::string> job = {"text", "--records", "4", "--key", "1,2,3,4"};
    const std::string part0 = Path("p.0");
    const std::string part1 = Path("p.1");
    for (const std::string& part : {part0, part1}) {
        std::vector<std::string> make = job;
        make.insert(make.end(), {"--parts", "2", "--part", part == part0 ? "0" : "1", part});
        ASSERT_EQ(RunCli(make).status, 0);
    }
    const auto verify = [&](std::vector<std::string> tail) {
        std::vector<std::string> args = job;
        args.insert(args.begin(), "verify");
        args.insert(args.end(), tail.begin(), tail.end());
        return args;
    };
    const std::vector<std::string> reports[] = {
        {"--help"},
        {"--version"},
        {"csv", "--help"},
        {"text", "--dry-run", out},
        {"text", "--dry-run", "--json", out},
        {"plan", "text", "--parts", "2"},
        // verify's verdict, a match or a difference, is its report too.
        verify({"--parts", "2", "--part", "0", "--json", part0}),
        verify({"--parts", "2", "--part", "1", part0}),
        verify({"--parts", "2", part0, part1}),
        verify({"--parts", "2", "--json", part0, part1}),
    };
    const int device = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(device, 0);
    for (const std::vector<std::string>& args : reports) {
        std::string shown;
        for (const std::string& arg : args)
            shown += " " + arg;
        const Finished f = RunCli(args, {device, -1});
        EXPECT_EQ(f.status, 1) << shown;
        EXPECT_TRUE(Contains(f.err, "cannot write standard output: No space left on device"))
            << shown << "\n"
            << f.err;
        // Standard output closed by the shell (>&-) is no place for it either.
        std::string command = "exec \"$MORVANE_CLI\"";
        for (const std::string& arg : args)
            command += " '" + arg + "'";
        const Finished closed = RunShell(command + " >&-");
        EXPECT_EQ(closed.status, 1) << shown;
        EXPECT_TRUE(Contains(closed.err, "cannot write standard output")) << closed.err;
    }
    ::close(device);
    EXPECT_EQ(ReadFile(out), "keep me");
}

TEST_F(CliProcessTest, JsonSummaryIsOneObjectOnStandardError) {
    const std::string path = Path("json.csv");
    const Finished done = RunCli({"csv", "--records", "1000", "--fields", "3", "--key",
                                  "1,2,3,18446744073709551615", "--json", path});
    EXPECT_EQ(done.status, 0) << done.err;
    nlohmann::json summary;
    ASSERT_NO_THROW(summary = nlohmann::json::parse(done.err)) << done.err;
    EXPECT_EQ(summary["outcome"], "success");
    EXPECT_EQ(summary["exit_status"], 0);
    EXPECT_EQ(summary["bytes"], 1000 * 28);
    EXPECT_EQ(summary["records"], 1000);
    EXPECT_GE(summary["seconds"].get<double>(), 0.0);
    EXPECT_TRUE(summary["mb_per_s"].is_number());
    EXPECT_EQ(summary["key"].get<std::vector<std::uint64_t>>(),
              (std::vector<std::uint64_t>{1, 2, 3, 18446744073709551615u}));
    EXPECT_EQ(summary["path"], path);
    EXPECT_EQ(ReadFile(path).size(), 1000u * 28);

    const Finished full = RunCli({"text", "--records", "100000", "--json", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    ASSERT_NO_THROW(summary = nlohmann::json::parse(full.err)) << full.err;
    EXPECT_EQ(summary["outcome"], "disk-full");
    EXPECT_EQ(summary["exit_status"], 1);
    EXPECT_EQ(summary["error"], "No space left on device");
}

// Past the dialog's 259 bytes, up to what the system opens.
TEST_F(CliProcessTest, LongOutputPathsAreWritten) {
    std::filesystem::path path = dir.File("");
    for (char name = 'a'; name < 'f'; ++name)
        path /= std::string(200, name);
    std::filesystem::create_directories(path);
    path /= "out.txt";
    ASSERT_GT(path.string().size(), 1000u);
    const Finished f =
        RunCli({"text", "--records", "3", "--length", "5", "--seed", "1700000000", path.string()});
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(ReadFile(path.string()), ReadDataFile("text_alnum_3x5.bin"));
}

// A progress line on a pseudo-terminal of a given width, and after the
// window shrinks: no line drawn ever reaches the right edge.
TEST_F(CliProcessTest, ProgressLineFitsTheTerminalAndFollowsItsWidth) {
    const int null = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(null, 0);
    for (const int columns : {120, 40}) {
        Terminal terminal(columns);
        ASSERT_TRUE(terminal.ok());
        const Finished f = RunCli({"csv", "--records", "200000", "-"}, {null, terminal.Slave()});
        EXPECT_EQ(f.status, 0);
        const std::vector<std::string> lines = DrawnLines(terminal.Shown());
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines)
            EXPECT_LT(line.size(), std::size_t(columns)) << line;
        // The rate and the time left stay at 40 columns; the sizes do not.
        EXPECT_TRUE(Contains(lines.back(), "B/s  ETA 0:00")) << lines.back();
        EXPECT_EQ(Contains(lines.back(), "57.8 MB of 57.8 MB"), columns == 120) << lines.back();
        EXPECT_TRUE(Contains(lines.back(), "#] 100%")) << lines.back();
    }

    // A run whose steps (one a hundredth) come a few times a second: on
    // one making thread, which many cores would not shorten to a moment.
    const std::vector<std::string> longRun = {"text",      "--records", "50000000",
                                              "--threads", "1",         "-"};
    Terminal terminal(120);
    CliProcess process(longRun, {null, terminal.Slave()});
    ASSERT_TRUE(WaitFor([&] { return !DrawnLines(terminal.ShownSoFar()).empty(); }));
    terminal.Resize(40);
    const std::size_t before = DrawnLines(terminal.ShownSoFar()).size();
    ASSERT_EQ(::kill(process.Pid(), SIGWINCH), 0);
    ASSERT_TRUE(WaitFor([&] { return DrawnLines(terminal.ShownSoFar()).size() > before; }));
    ASSERT_EQ(::kill(process.Pid(), SIGINT), 0);
    EXPECT_EQ(process.Wait().status, 130);
    const std::vector<std::string> lines = DrawnLines(terminal.Shown());
    EXPECT_TRUE(Contains(lines.front(), "ETA")) << lines.front();
    EXPECT_LT(lines.back().size(), 40u) << lines.back();
    EXPECT_FALSE(Contains(lines.back(), " of ")) << lines.back();
    EXPECT_TRUE(Contains(lines.back(), "ETA")) << lines.back();
    ::close(null);
}

// --progress with standard error a log: a plain line every few seconds.
TEST_F(CliProcessTest, ProgressInALogIsAPlainLineEveryFewSeconds) {
    const int null = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(null, 0);
    const std::string log = Path("progress.log");
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(logFd, 0);
    // Steps (one a hundredth) a few times a second, for more than the
    // few seconds between two lines (on one making thread, which many
    // cores would not shorten to a moment).
    CliProcess process({"text", "--records", "200000000", "--threads", "1", "--progress", "-"},
                       {null, logFd});
    const std::regex line("morvane-cli: +[0-9]+%  [0-9,]+ bytes  [0-9.]+ MB/s  ETA [0-9:]+\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::regex_search(ReadFile(log), line)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << ReadFile(log);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(::kill(process.Pid(), SIGTERM), 0);
    EXPECT_EQ(process.Wait().status, 143);
    ::close(logFd);
    ::close(null);
    const std::string text = ReadFile(log);
    EXPECT_FALSE(Contains(text, "\r")) << text;
    EXPECT_FALSE(Contains(text, "[")) << text;

    // Without --progress a log gets no progress at all (see above).
}

} // namespace
