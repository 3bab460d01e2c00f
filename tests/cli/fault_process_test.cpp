// morvane-cli against the faults of a hostile setting, each one real: a
// standard descriptor closed by the shell, a second process writing the
// same file, a file-size limit set by ulimit, a FIFO that no one reads and
// an address space too small for the record. None may end in a file that
// is wrong while the program says it succeeded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "cli_process.h"
#include "engine/digit_groups.h"

using namespace clitest;
using namespace enginetest;

namespace {

class CliFaultTest : public ProcessTest {
protected:
    // The job of a run long enough to be caught while it writes, and the
    // arguments of that run into path.
    const std::vector<std::string> longJob = {"text", "--key", "1,2,3,4"};
    static constexpr const char* kLongRecords = "100000000";
    std::vector<std::string> LongRun(const std::string& path) const {
        std::vector<std::string> args = longJob;
        args.insert(args.end(), {"--records", kLongRecords, "--quiet", path});
        return args;
    }

    // verify's exit status for path against the given job with records.
    int Verify(const std::vector<std::string>& job, long long records, const std::string& path) {
        std::vector<std::string> args = {"verify"};
        args.insert(args.end(), job.begin(), job.end());
        args.insert(args.end(), {"--records", std::to_string(records), "--quiet", path});
        return RunCli(args).status;
    }

    // Stops writer, a run of job's TEXT records of 256 bytes into path,
    // by SIGINT; the file must then hold that run's first records alone,
    // and be free for a next run.
    void StopAndExpectItsRecordsAlone(CliProcess& writer, const std::vector<std::string>& job,
                                      const std::string& path) {
        ASSERT_EQ(::kill(writer.Pid(), SIGINT), 0);
        const Finished stopped = writer.Wait();
        EXPECT_EQ(stopped.status, 130) << stopped.err;
        const auto size = std::filesystem::file_size(path);
        ASSERT_EQ(size % 256, 0u);
        EXPECT_EQ(Verify(job, static_cast<long long>(size / 256), path), 0)
            << "the file is not the first run's alone";
        EXPECT_EQ(RunCli({"text", "--records", "10", "--quiet", path}).status, 0);
        EXPECT_EQ(std::filesystem::file_size(path), 2560u);
    }
};

nlohmann::json Json(const std::string& text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const std::exception&) {
        ADD_FAILURE() << "not one JSON object: " << text;
        return {};
    }
}

// With standard error (or output) closed by the shell, the data file must
// not be opened on that number: the progress lines and the messages would
// land in the data. The run is held on its FIFO, whose reader takes
// nothing until the descriptor that the run writes on has been looked at.
TEST_F(CliFaultTest, ClosedStandardDescriptorsTakeNothingOfTheData) {
    const std::string fifo = Path("slow.fifo");
    const std::string pidFile = Path("writer.pid");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string job = "text --key 11,22,33,44 --records 500000 --progress";
    // 128,000,000 bytes: far more than the FIFO holds, so the run waits on
    // its reader with the FIFO open.
    std::string data;
    std::vector<int> fifoDescriptors;
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // The writer has the FIFO open now; the shell wrote its pid before
        // it became the program.
        std::ifstream in(pidFile);
        pid_t pid = 0;
        in >> pid;
        // A FIFO is none of the files std::filesystem compares.
        struct stat wanted {};
        ASSERT_EQ(::stat(fifo.c_str(), &wanted), 0);
        const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
            struct stat held {};
            if (::stat(entry.path().c_str(), &held) == 0 && held.st_dev == wanted.st_dev &&
                held.st_ino == wanted.st_ino)
                fifoDescriptors.push_back(std::stoi(entry.path().filename().string()));
        }
        char buffer[1 << 16];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            data.append(buffer, std::size_t(n));
        ::close(fd);
    });
    const Finished f = RunShell("echo $$ > '" + pidFile + "' && exec \"$MORVANE_CLI\" " + job +
                                " '" + fifo + "' 2>&-");
    reader.join();
    EXPECT_EQ(f.status, 0) << f.err;
    ASSERT_EQ(fifoDescriptors.size(), 1u) << "the run's descriptors were not found";
    EXPECT_GT(fifoDescriptors[0], 2) << "the data went out on a standard descriptor";
    EXPECT_EQ(data.size(), 500000u * 256);
    EXPECT_EQ(data.find("morvane-cli"), std::string::npos) << "a message went into the data";

    // Reading a closed standard input fails as such; never a pipe of the
    // program's own.
    struct Case {
        std::string redirection;
        int status;
        const char* said;
    };
    const std::string file = Path("small.txt");
    ASSERT_EQ(RunCli({"text", "--key", "1,2,3,4", "--records", "3", "--quiet", file}).status, 0);
    for (const Case& c : {Case{"<&-", 2, "cannot read standard input"},
                          Case{"< '" + file + "' >&-", 1, "cannot write standard output"}}) {
        SCOPED_TRACE(c.redirection);
        const Finished v = RunShell(
            "exec \"$MORVANE_CLI\" verify text --key 1,2,3,4 --records 3 - " + c.redirection);
        EXPECT_EQ(v.status, c.status) << v.err;
        EXPECT_NE(v.err.find(c.said), std::string::npos) << v.err;
    }
}

// A second run on a file that a run is writing fails at once and touches
// nothing: the first run's file is still exactly its own records.
TEST_F(CliFaultTest, SecondRunOnALockedFileFailsAndTouchesNothing) {
    const std::string path = Path("locked.txt");
    CliProcess writer(LongRun(path));
    ASSERT_TRUE(WaitForBytes(path));

    struct Case {
        bool json;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.json ? "--json" : "message");
        std::vector<std::string> second = {"text", "--key", "5,6,7,8", "--records", "10"};
        if (c.json)
            second.push_back("--json");
        second.push_back(path);
        const Finished f = RunCli(second);
        EXPECT_EQ(f.status, 1) << f.err;
        if (c.json) {
            const nlohmann::json summary = Json(f.err);
            EXPECT_EQ(summary["outcome"], "open-failed");
            EXPECT_EQ(summary["error"], "another process is using it");
            EXPECT_EQ(summary["bytes"], 0);
        } else {
            EXPECT_NE(f.err.find("cannot open " + path + ": another process is using it"),
                      std::string::npos)
                << f.err;
        }
    }
    // Once the first run has closed it, the file is free again.
    StopAndExpectItsRecordsAlone(writer, longJob, path);
}

// A file that a reader holds (verify's shared lock, taken here as verify
// takes it) is refused as well, named or as "- >> file": the message says
// that another process uses it, since the run cannot tell whether it
// writes.
TEST_F(CliFaultTest, ARunOnAFileAReaderHoldsIsRefused) {
    const std::string path = Path("read.txt");
    { std::ofstream(path, std::ios::binary) << "keep me"; }
    const int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::flock(reader, LOCK_SH | LOCK_NB), 0);
    for (const bool toStandardOutput : {false, true}) {
        SCOPED_TRACE(toStandardOutput ? "- >> file" : "named");
        const int appendFd = toStandardOutput ? ::open(path.c_str(), O_WRONLY | O_APPEND) : -1;
        const Finished f =
            RunCli({"text", "--key", "5,6,7,8", "--records", "10", toStandardOutput ? "-" : path},
                   {appendFd, -1});
        if (appendFd >= 0)
            ::close(appendFd);
        EXPECT_EQ(f.status, 1) << f.err;
        const std::string name = toStandardOutput ? "standard output" : path;
        EXPECT_TRUE(Contains(f.err, "cannot open " + name + ": another process is using it"))
            << f.err;
    }
    ::close(reader);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

// Standard output sent to a file is that file, and locked as a named one
// is: a second run on it, named or by standard output, fails at once
// whichever came first, and the first run's file stays whole; so does a
// second run that shares the first one's open file, as two runs started
// by one shell under one redirection do. The lock goes with the run,
// though the shell keeps the file open.
TEST_F(CliFaultTest, StandardOutputToAFileIsLockedAsANamedOne) {
    const std::string path = Path("mix.txt");
    struct Case {
        const char* name;
        bool firstToStandardOutput;
        bool secondToStandardOutput;
        bool json;
        bool sameOpenFile; // the second run's standard output is the first's
    };
    const Case cases[] = {
        {"standard output, then the name", true, false, false, false},
        {"standard output, then standard output", true, true, false, false},
        {"the name, then standard output, --json", false, true, true, false},
        {"one redirection for both", true, true, false, true},
        {"one redirection for both, --json", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        // As the shell's "> mix.txt" and ">> mix.txt" open it; kept open
        // here until the case ends, as a shell's "exec 3>" would keep it.
        const int shellFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(shellFd, 0);
        CliProcess writer(LongRun(c.firstToStandardOutput ? "-" : path),
                          {c.firstToStandardOutput ? shellFd : -1, -1});
        ASSERT_TRUE(WaitForBytes(path));

        std::vector<std::string> second = {"text", "--key", "5,6,7,8", "--records", "10"};
        if (c.json)
            second.push_back("--json");
        second.push_back(c.secondToStandardOutput ? "-" : path);
        const int appendFd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(appendFd, 0);
        const int secondFd = c.sameOpenFile ? shellFd : appendFd;
        const Finished f = RunCli(second, {c.secondToStandardOutput ? secondFd : -1, -1});
        ::close(appendFd);
        EXPECT_EQ(f.status, 1) << f.err;
        const std::string name = c.secondToStandardOutput ? "standard output" : path;
        if (c.json) {
            const nlohmann::json summary = Json(f.err);
            EXPECT_EQ(summary["outcome"], "open-failed");
            EXPECT_EQ(summary["error"], "another process is using it");
        } else {
            EXPECT_TRUE(Contains(f.err, "cannot open " + name + ": another process is using it"))
                << f.err;
        }

        // The first run has ended: the file is free again, though the
        // shell's descriptor of it is still open.
        StopAndExpectItsRecordsAlone(writer, longJob, path);
        ::close(shellFd);
    }
}

// Standard error that is the output file (2> same.txt same.txt, or
// > data.csv 2>&1) would put the messages into the data: refused before
// any byte, as cat refuses an input file that is its output. /dev/null
// for both is no file and stays allowed.
TEST_F(CliFaultTest, StandardErrorThatIsTheOutputIsRefused) {
    const std::string same = Path("same.txt");
    struct Case {
        std::string command;
        int status;
    };
    const Case cases[] = {
        {"text --records 100 '" + same + "' 2> '" + same + "'", 2},
        {"csv --records 100 - > '" + same + "' 2>&1", 2},
        {"csv --records 100 --json - > '" + same + "' 2>&1", 2},
        {"text --records 100 --quiet - >> '" + same + "' 2>> '" + same + "'", 2},
        {"csv --records 100 - > /dev/null 2>&1", 0},
        {"csv --records 100 /dev/null 2> /dev/null", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        WriteFile(same, "");
        const Finished f = RunShell("exec \"$MORVANE_CLI\" " + c.command);
        EXPECT_EQ(f.status, c.status);
        if (c.status == 0)
            continue;
        // Nothing but the refusal, which went where standard error goes.
        const std::string held = ReadFile(same);
        if (Contains(c.command, "--json")) {
            const nlohmann::json refusal = Json(held);
            EXPECT_EQ(refusal["outcome"], "usage");
            EXPECT_EQ(refusal["exit_status"], 2);
            EXPECT_TRUE(Contains(refusal["error"].get<std::string>(), "are the same file"));
        } else {
            EXPECT_EQ(held.rfind("morvane-cli: standard error and ", 0), 0u) << held;
            EXPECT_TRUE(Contains(held, "are the same file, where messages would land in the data"))
                << held;
            EXPECT_EQ(std::count(held.begin(), held.end(), '\n'), 1) << held;
        }
    }
}

// A check of a file that a run is writing would read a moving file: it is
// refused as such (exit 2), by name or from standard input, and the run
// goes on untouched.
TEST_F(CliFaultTest, CheckOfAFileBeingWrittenIsRefused) {
    const std::string path = Path("moving.txt");
    CliProcess writer(LongRun(path));
    ASSERT_TRUE(WaitForBytes(path));
    const std::string check =
        "exec \"$MORVANE_CLI\" verify text --key 1,2,3,4 --records " + std::string(kLongRecords);
    struct Case {
        std::string tail;
        std::string name;
    };
    for (const Case& c : {Case{" '" + path + "'", "cannot open " + path},
                          Case{" - < '" + path + "'", "cannot open standard input"}}) {
        for (const bool json : {false, true}) {
            SCOPED_TRACE(c.tail + (json ? " --json" : ""));
            const Finished f = RunShell(check + (json ? " --json" : "") + c.tail);
            EXPECT_EQ(f.status, 2) << f.err << f.out;
            if (json) {
                const nlohmann::json verdict = Json(f.out);
                EXPECT_EQ(verdict["outcome"], "error");
                EXPECT_EQ(verdict["exit_status"], 2);
                EXPECT_TRUE(
                    Contains(verdict["error"].get<std::string>(), ": another run is writing it"));
            } else {
                EXPECT_TRUE(Contains(f.err, c.name + ": another run is writing it")) << f.err;
                EXPECT_FALSE(Contains(f.out, "shorter")) << f.out;
            }
        }
    }
    // Once the run has ended, the check reads the file.
    StopAndExpectItsRecordsAlone(writer, longJob, path);
}

// A file-size limit set by the shell: the write past it fails (EFBIG)
// instead of killing the program, the run is told as failed, and the file
// is cut back to its last whole record, as the message and JSON say.
TEST_F(CliFaultTest, FileSizeLimitEndsAsAFailureOnAWholeRecord) {
    struct Case {
        const char* name;
        std::vector<std::string> job;
        long long recordBytes;
        bool json;
    };
    const Case cases[] = {
        {"CSV, message", {"csv", "--key", "1,2,3,4"}, 289, false},
        {"CSV, JSON", {"csv", "--key", "1,2,3,4"}, 289, true},
        {"TEXT of 1,000 characters, JSON",
         {"text", "--key", "1,2,3,4", "--length", "998"},
         1000,
         true},
    };
    // ulimit -f counts blocks of 1,024 bytes in bash.
    constexpr long long kLimit = 100 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("limited.out");
        std::string command = "exec bash -c 'ulimit -f 100; exec \"$0\" \"$@\"' \"$MORVANE_CLI\"";
        for (const std::string& arg : c.job)
            command += " " + arg;
        command += c.json ? " --json '" + path + "'" : " '" + path + "'";
        const Finished f = RunShell(command);
        EXPECT_EQ(f.signal, 0);
        EXPECT_EQ(f.status, 1) << f.err;
        const long long records = kLimit / c.recordBytes;
        const long long kept = records * c.recordBytes;
        ASSERT_EQ(static_cast<long long>(std::filesystem::file_size(path)), kept);
        EXPECT_EQ(Verify(c.job, records, path), 0);
        if (c.json) {
            const nlohmann::json summary = Json(f.err);
            EXPECT_EQ(summary["outcome"], "write-failed");
            EXPECT_EQ(summary["error"], "File too large");
            EXPECT_EQ(summary["bytes"], kept);
            EXPECT_EQ(summary["records"], records);
        } else {
            EXPECT_NE(f.err.find("cannot write " + path + ": File too large (it holds " +
                                 DigitGroups(kept) + " bytes: " + std::to_string(records) +
                                 " whole records)"),
                      std::string::npos)
                << f.err;
        }
    }
}

// A FIFO that no one opens for reading: the first stop signal ends the
// wait for the reader, and the program with it, as a stopped run with no
// bytes written.
TEST_F(CliFaultTest, StopSignalEndsTheWaitForAFifosReader) {
    struct Case {
        int signal;
        int status;
        const char* said;
        const char* name;
    };
    const std::string fifo = Path("unread.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const bool json : {false, true}) {
        for (const Case& c : {Case{SIGINT, 130, "interrupted", "SIGINT"},
                              Case{SIGTERM, 143, "terminated", "SIGTERM"},
                              Case{SIGHUP, 129, "hung up", "SIGHUP"}}) {
            SCOPED_TRACE(std::string(c.name) + (json ? " --json" : ""));
            std::vector<std::string> args = {"text", "--records", "10"};
            if (json)
                args.push_back("--json");
            args.push_back(fifo);
            CliProcess process(args);
            ASSERT_TRUE(WaitForHandler(process.Pid(), c.signal));
            // Into the wait for the reader.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ASSERT_EQ(::kill(process.Pid(), c.signal), 0);
            // Should the signal not end the wait, a reader comes after a
            // while: the run then ends by writing, and the checks fail
            // rather than hang.
            std::atomic<bool> ended{false};
            std::thread rescue([&] {
                for (int i = 0; i < 200 && !ended; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (ended)
                    return;
                const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
                char buffer[4096];
                for (int i = 0; i < 100; ++i) {
                    if (::read(fd, buffer, sizeof buffer) == 0 && i > 10)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                ::close(fd);
            });
            const Finished f = process.Wait();
            ended = true;
            rescue.join();
            EXPECT_EQ(f.signal, 0);
            EXPECT_EQ(f.status, c.status) << f.err;
            if (json) {
                const nlohmann::json summary = Json(f.err);
                EXPECT_EQ(summary["outcome"], "stopped");
                EXPECT_EQ(summary["signal"], c.name);
                EXPECT_EQ(summary["bytes"], 0);
                EXPECT_EQ(summary["records"], 0);
            } else {
                EXPECT_NE(
                    f.err.find(std::string(c.said) + ": 0 bytes (0 whole records) reached " + fifo),
                    std::string::npos)
                    << f.err;
            }
        }
    }
}

// A record buffer the address space has no room for: the file is never
// opened, and the JSON says that nothing reached it.
TEST_F(CliFaultTest, NoMemoryLeavesTheFileAndTellsNothingWritten) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not start under a small address space";
#endif
    const std::string path = Path("old.txt");
    WriteFile(path, "keep!!");
    const Finished f =
        RunShell("exec bash -c 'ulimit -v 1500000; exec \"$0\" \"$@\"' \"$MORVANE_CLI\" text "
                 "--length 2047483648 --records 1 --json '" +
                 path + "'");
    EXPECT_EQ(f.status, 1) << f.err;
    const nlohmann::json summary = Json(f.err);
    EXPECT_EQ(summary["outcome"], "no-memory");
    EXPECT_EQ(summary["bytes"], 0);
    EXPECT_EQ(summary["records"], 0);
    EXPECT_EQ(ReadFile(path), "keep!!");
}

// verify short of memory (a record larger than the address space left)
// or of threads (each thread's stack as large as a stack limit bigger
// than the address space): the machine's state is told, as the run tells
// it, with exit 2, never an abort.
TEST_F(CliFaultTest, CheckShortOfMemoryOrThreadsIsTold) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not start under a small address space";
#endif
    const std::string path = Path("small.txt");
    ASSERT_EQ(RunCli({"text", "--key", "1,2,3,4", "--records", "3", "--quiet", path}).status, 0);
    struct Case {
        const char* limits;
        const char* job;
        const char* said;
    };
    const Case cases[] = {
        {"ulimit -v 1500000", "--length 2047483648 --records 1", "not enough memory"},
        {"ulimit -s 2000000; ulimit -v 1500000", "--records 3", "cannot start a thread"},
    };
    for (const Case& c : cases) {
        for (const bool json : {false, true}) {
            SCOPED_TRACE(std::string(c.said) + (json ? " --json" : ""));
            const Finished f = RunShell(std::string("exec bash -c '") + c.limits +
                                        "; exec \"$0\" \"$@\"' \"$MORVANE_CLI\" verify text "
                                        "--key 1,2,3,4 " +
                                        c.job + (json ? " --json '" : " '") + path + "'");
            EXPECT_EQ(f.signal, 0);
            EXPECT_EQ(f.status, 2) << f.err;
            const std::string said =
                std::string("cannot make the job's bytes to compare: ") + c.said;
            if (json) {
                const nlohmann::json verdict = Json(f.out);
                EXPECT_EQ(verdict["outcome"], "error");
                EXPECT_EQ(verdict["exit_status"], 2);
                EXPECT_EQ(verdict["error"], said);
            } else {
                EXPECT_EQ(f.err, "morvane-cli: " + said + "\n");
            }
        }
    }
    // A run under the thread case's limits still makes its file, on one
    // core.
    const Finished run = RunShell("exec bash -c 'ulimit -s 2000000; ulimit -v 1500000; exec "
                                  "\"$0\" \"$@\"' \"$MORVANE_CLI\" text --key 1,2,3,4 "
                                  "--records 300000 --quiet '" +
                                  Path("one-core.txt") + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Verify({"text", "--key", "1,2,3,4"}, 300000, Path("one-core.txt")), 0);
}

// A run asked for 256 making threads in an address space with room for
// the two blocks and only some of the threads' stacks (8 MB each): the
// threads and helpers that cannot be had leave the run fewer threads, and
// the file is the job's, TEXT and CSV, never an abort.
TEST_F(CliFaultTest, RunShortOfMemoryForItsThreadsMakesItsFileOnFewer) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not start under a small address space";
#endif
    for (const char* kind : {"text", "csv"}) {
        SCOPED_TRACE(kind);
        const std::string path = Path(std::string("fewer.") + kind);
        const Finished run =
            RunShell(std::string("exec bash -c 'ulimit -s 8192; ulimit -v 1200000; "
                                 "exec \"$0\" \"$@\"' \"$MORVANE_CLI\" ") +
                     kind + " --key 1,2,3,4 --records 300000 --threads 256 --quiet '" + path + "'");
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Verify({kind, "--key", "1,2,3,4"}, 300000, path), 0);
    }
}

} // namespace
