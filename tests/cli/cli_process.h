// Runs the built morvane-cli as a separate process, as a shell would:
// arguments, standard streams (pipes, files or a terminal), signals and
// the exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "engine_test_support.h"

namespace clitest {

// The fixture of the tests that run the built program: settings reset and
// a folder of its own, with the paths of files in it.
class ProcessTest : public enginetest::RunTest {
protected:
    std::string Path(const std::string& name) const { return dir.File(name).string(); }
};

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Finished {
    int status = -1; // exit status, or 128 + signal number
    int signal = 0;  // the signal that ended the process, or 0 when it exited
    std::string out; // standard output, when it was a pipe
    std::string err; // standard error, when it was a pipe
};

// Where a standard stream of the child goes: a pipe read by the test
// (fd < 0), or a descriptor handed to it.
struct Streams {
    int out = -1;
    int err = -1;
};

class CliProcess {
public:
    CliProcess(const std::vector<std::string>& args, Streams streams = {});
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // Reads the pipes to their end and waits for the exit.
    Finished Wait();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_waited = false;
};

// Starts, waits and returns what happened.
Finished RunCli(const std::vector<std::string>& args, Streams streams = {});

// Runs a command line through /bin/sh -c with MORVANE_CLI set to the
// program's path.
Finished RunShell(const std::string& command);

// Asks done every few milliseconds until it holds, for a minute at most;
// false if it never did.
bool WaitFor(const std::function<bool()>& done);

// Waits until the file at path has bytes in it; false after a minute
// without.
bool WaitForBytes(const std::string& path);

// Waits until process pid catches signal number (its handler is in place,
// as /proc tells), or, with caught false, until it no longer does (the
// handler has taken a signal and given the next one its default). False
// when that did not come within a minute.
bool WaitForHandler(pid_t pid, int number, bool caught = true);

// Waits until the pipe whose read end is fd holds as much as it can, so
// that its writer is held up; false when that did not come within a
// minute.
bool WaitForFullPipe(int fd);

} // namespace clitest
