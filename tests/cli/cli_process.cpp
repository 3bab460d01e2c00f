/*
 * Starts a program with fork and execv, gathers its output and exit status, and polls for states a
 * test must reach before going on. Start hands back the pid and the read ends of any pipes it
 * made; Collect drains those to their end, then reaps the child. CliProcess splits the two between
 * constructor and Wait, so a test can signal the child in between, while RunCli and RunShell do
 * both in one call.
 */
#include "cli_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clitest {

namespace {

// Close-on-exec drops the original ends at execv; the dup2 copies on the child's standard streams
// do not carry the flag and stay open.
void Pipe(int ends[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0)
        std::abort();
}

// Reads both pipes together, since a child blocked on one full pipe would never finish the other.
Finished Collect(pid_t pid, int out, int err) {
    Finished finished;
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* sinks[2] = {&finished.out, &finished.err};
    int open = (out >= 0) + (err >= 0);
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll ignores a negative descriptor and sets its revents to 0, so an absent or
            // finished stream drops out here.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, std::size_t(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by SIGTERM (15) gives status 143 and signal 15; one that exits with 143
    // itself gives signal 0.
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    finished.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return finished;
}

pid_t Start(const std::vector<std::string>& argv, Streams streams, int& outRead, int& errRead) {
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (streams.out < 0)
        Pipe(out);
    if (streams.err < 0)
        Pipe(err);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(streams.out >= 0 ? streams.out : out[1], STDOUT_FILENO);
        ::dup2(streams.err >= 0 ? streams.err : err[1], STDERR_FILENO);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        // An ignored signal stays ignored across execv, so the defaults are restored first.
        for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            std::signal(number, SIG_DFL);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    // While the parent held a write end, Collect would never see the end of that pipe.
    if (out[1] >= 0)
        ::close(out[1]);
    if (err[1] >= 0)
        ::close(err[1]);
    outRead = out[0];
    errRead = err[0];
    return pid;
}

} // namespace

CliProcess::CliProcess(const std::vector<std::string>& args, Streams streams) {
    std::vector<std::string> argv = {MORVANE_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    m_pid = Start(argv, streams, m_out, m_err);
}

CliProcess::~CliProcess() {
    if (!m_waited && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        Wait();
    }
}

Finished CliProcess::Wait() {
    // Keeps the destructor from killing a pid that is already reaped and may be reused.
    m_waited = true;
    return Collect(m_pid, m_out, m_err);
}

Finished RunCli(const std::vector<std::string>& args, Streams streams) {
    CliProcess process(args, streams);
    return process.Wait();
}

Finished RunShell(const std::string& command) {
    ::setenv("MORVANE_CLI", MORVANE_CLI_PATH, 1);
    int out = -1;
    int err = -1;
    const pid_t pid = Start({"/bin/sh", "-c", command}, {}, out, err);
    return Collect(pid, out, err);
}

bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool WaitForBytes(const std::string& path) {
    return WaitFor([&] {
        std::error_code error;
        // On error file_size returns the largest value, which passes the first test, so error must
        // be checked too.
        return std::filesystem::file_size(path, error) > 0 && !error;
    });
}

bool WaitForHandler(pid_t pid, int number, bool caught) {
    return WaitFor([&] {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("SigCgt:", 0) == 0)
                return ((std::stoull(line.substr(7), nullptr, 16) >> (number - 1) & 1) != 0) ==
                       caught;
        return false;
    });
}

bool WaitForFullPipe(int fd) {
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    return capacity > 0 && WaitFor([&] {
               int held = 0;
               return ::ioctl(fd, FIONREAD, &held) == 0 && held >= capacity;
           });
}

} // namespace clitest
