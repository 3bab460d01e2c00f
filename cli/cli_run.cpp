// The run happens on the calling thread: the engine's worker routine is an
// ordinary function, and the only other thing going on is the progress
// line, which the run itself drives through its progress steps (redrawn a
// few times a second at most). An
// interrupt only asks the run to stop; the run then ends on a whole record
// and closes the file, and the program says how much reached it.
#include "cli/cli_run.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/console.h"
#include "cli/progress_text.h"
#include "engine/digit_groups.h"
#include "engine/gen_settings.h"
#include "engine/job.h"
#include "engine/number_text.h"
#include "engine/random_chars.h"
#include "engine/run.h"
#include "engine/staged_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

bool IsTerminal(int fd) {
#ifdef _WIN32
    return _isatty(fd) != 0;
#else
    return isatty(fd) != 0;
#endif
}

int StandardOutputDescriptor() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    return _fileno(stdout);
#else
    return STDOUT_FILENO;
#endif
}

bool IsRegularFile(int fd) {
#ifdef _WIN32
    struct _stat64 status;
    return _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
#endif
}

// A reader at the other end of a pipe (head, say) would wait for a whole
// block of 100,000,000 bytes before its first byte; a block of 1,000,000
// is made in a millisecond or so. The bytes are the same either way; only
// the sizes of the writes differ, which matter for files, not pipes.
constexpr std::int32_t kPipeBlock = 1000000;
constexpr std::int32_t kFileBlock = 100000000;

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) {
    g_interrupted = 1;
    RunState.stopRequested.store(1);
    // A second interrupt ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

// The progress line on standard error, redrawn in place at the run's
// progress steps, which come on this thread between two records.
class ProgressLine final : public RunProgress {
public:
    ProgressLine(std::int64_t total, Clock::time_point start) : m_total(total), m_start(start) {}

    void OnStep(int, int, std::int64_t bytesHandedOver) override {
        const Clock::time_point now = Clock::now();
        if (m_drawn && now - m_lastDraw < std::chrono::milliseconds(250))
            return;
        Draw(bytesHandedOver, now);
    }
    // The last line is drawn by Finish, after every run, ended early or not.
    void OnEnd(RunOutcome, int) override {}

    // The last state, then the line is left for the messages below it.
    void Finish(std::int64_t done) {
        Draw(done, Clock::now());
        std::fputs("\n", stderr);
        std::fflush(stderr);
    }

private:
    void Draw(std::int64_t done, Clock::time_point now) {
        const double seconds = std::chrono::duration<double>(now - m_start).count();
        const std::string line = FormatProgressLine(done, m_total, seconds);
        // Carriage return to redraw, then clear what a longer line left:
        // with the terminal's erase sequence, or else with spaces.
        if (StandardErrorTakesEscapes()) {
            std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
        } else {
            const std::size_t blanks = m_lastLength > line.size() ? m_lastLength - line.size() : 0;
            std::fprintf(stderr, "\r%s%s", line.c_str(), std::string(blanks, ' ').c_str());
        }
        m_lastLength = line.size();
        std::fflush(stderr);
        m_drawn = true;
        m_lastDraw = now;
    }

    std::int64_t m_total;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw;
    bool m_drawn = false;
    std::size_t m_lastLength = 0;
};

std::string KeyText(const std::uint64_t key[4]) {
    return std::to_string(key[0]) + "," + std::to_string(key[1]) + "," + std::to_string(key[2]) +
           "," + std::to_string(key[3]);
}

// Where the file went, for messages.
std::string OutputName(const CliJob& job) {
    return job.output == "-" ? std::string("standard output") : job.output;
}

// What reached a regular output file, or -1 when that cannot be told.
std::int64_t SizeOnDisk(const CliJob& job) {
    if (job.output == "-")
        return -1;
    std::error_code error;
    const auto size = std::filesystem::file_size(job.output, error);
    return error ? -1 : std::int64_t(size);
}

std::string ReachedText(const CliJob& job) {
    const std::int64_t size = SizeOnDisk(job);
    if (size < 0)
        return "";
    return " (" + DigitGroups(size) + " bytes reached it)";
}

} // namespace

std::string DryRunText(const CliJob& job) {
    const std::int64_t bytes = job.FileBytes();
    std::string text = "record length  ";
    text += FormatDigitGroups(job.RecordLength());
    text += "\ndata size      ";
    text += FormatUnitGroups(FormatDigitGroups(bytes));
    text += "\nbytes          ";
    text += FormatDigitGroups(bytes);
    text += "\n";
    return text;
}

int RunJob(const CliJob& job) {
    const bool toStandardOutput = job.output == "-";
    if (toStandardOutput && IsTerminal(1)) {
        std::fputs("morvane-cli: standard output is a terminal; redirect it to a file or a pipe, "
                   "or give a file name\n",
                   stderr);
        return kExitUsage;
    }

    std::uint64_t key[4];
    if (job.hasKey)
        std::memcpy(key, job.key, sizeof key);
    else
        BuildClockKey(key);
    if (!job.quiet)
        std::fprintf(stderr, "morvane-cli: key %s (give it to --key to make this file again)\n",
                     KeyText(key).c_str());

    job.Store(GenSettings);
    SetRunPath(RunParam, job.output); // ParseCommandLine has checked that it fits
    RunParam.hasKey = true;
    std::memcpy(RunParam.key, key, sizeof key);
    RunParam.outputFd = toStandardOutput ? StandardOutputDescriptor() : -1;
    StagingBuffer.SetLargestRequest(
        toStandardOutput && !IsRegularFile(RunParam.outputFd) ? kPipeBlock : kFileBlock);

    const std::int64_t total = job.FileBytes();
    const Clock::time_point start = Clock::now();
    const bool showProgress = !job.quiet && IsTerminal(2);
    ProgressLine progress(total, start);
    RunParam.progress = showProgress ? &progress : nullptr;

    PrepareRun();
    g_interrupted = 0;
    // A program started with interrupts ignored (in the background of a
    // script, say) is meant to keep ignoring them.
    const auto previousHandler = std::signal(SIGINT, SIG_IGN);
    const bool catchInterrupts = previousHandler != SIG_IGN;
    if (catchInterrupts)
        std::signal(SIGINT, OnInterrupt);
    if (job.kind == JobKind::Text)
        TextRunThread(&RunParam);
    else
        CsvRunThread(&RunParam);
    if (catchInterrupts)
        std::signal(SIGINT, previousHandler == SIG_ERR ? SIG_DFL : previousHandler);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    RunParam.progress = nullptr;

    const std::int64_t written = RunState.bytesWritten;
    if (showProgress)
        progress.Finish(written);

    const std::string name = OutputName(job);
    const char* reason = std::strerror(RunState.error);
    switch (RunState.outcome) {
    case RunOutcome::Success:
        if (!job.quiet)
            std::fprintf(stderr, "morvane-cli: wrote %s bytes to %s in %.1f s (%s)\n",
                         DigitGroups(written).c_str(), name.c_str(), seconds,
                         FormatRate(written, seconds).c_str());
        return kExitSuccess;
    case RunOutcome::Stopped:
        // Everything handed over was written out before the close.
        std::fprintf(stderr, "morvane-cli: interrupted: %s bytes (%s whole records) reached %s\n",
                     DigitGroups(written).c_str(), DigitGroups(written / job.RecordBytes()).c_str(),
                     name.c_str());
        return kExitInterrupted;
    case RunOutcome::DiskFull:
        std::fprintf(stderr, "morvane-cli: disk full: %s is incomplete%s\n", name.c_str(),
                     ReachedText(job).c_str());
        break;
    case RunOutcome::WriteFailed:
        std::fprintf(stderr, "morvane-cli: cannot write %s: %s%s\n", name.c_str(), reason,
                     ReachedText(job).c_str());
        break;
    case RunOutcome::OpenFailed:
        std::fprintf(stderr, "morvane-cli: cannot open %s: %s\n", name.c_str(), reason);
        break;
    case RunOutcome::NoMemory:
        std::fprintf(stderr, "morvane-cli: not enough memory for a record of %s bytes\n",
                     DigitGroups(job.RecordBytes()).c_str());
        break;
    case RunOutcome::Refused:
    case RunOutcome::None:
        std::fputs("morvane-cli: the run refused its settings\n", stderr);
        break;
    }
    return g_interrupted ? kExitInterrupted : kExitRunFailed;
}
