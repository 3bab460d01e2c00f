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

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/parts.h"
#include "cli/progress_line.h"
#include "cli/progress_text.h"
#include "engine/digit_groups.h"
#include "engine/gen_settings.h"
#include "engine/job.h"
#include "engine/number_text.h"
#include "engine/random_chars.h"
#include "engine/run.h"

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

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) {
    g_interrupted = 1;
    RunState.stopRequested.store(1);
    // A second interrupt ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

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
    text += PartDryRunText(PartOf(job));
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

    // A part is a run of its own records, from its first record on.
    const PartRange part = PartOf(job);
    StorePart(job, part, GenSettings, RunParam);
    SetRunPath(RunParam, job.output); // ParseCommandLine has checked that it fits
    RunParam.hasKey = true;
    std::memcpy(RunParam.key, key, sizeof key);
    RunParam.outputFd = toStandardOutput ? StandardOutputDescriptor() : -1;

    const std::int64_t total = part.bytes;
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
            std::fprintf(stderr, "morvane-cli: wrote %s bytes%s to %s in %.1f s (%s)\n",
                         DigitGroups(written).c_str(),
                         part.Whole() ? "" : (" of " + PartText(part)).c_str(), name.c_str(),
                         seconds, FormatRate(written, seconds).c_str());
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
