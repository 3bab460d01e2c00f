// The run happens on the calling thread, through the engine's one entry
// Run, which starts and ends whatever threads of its own it makes records
// and writes with. The progress line is driven by the run's progress
// steps, which come on this thread (redrawn a few times a second at most,
// or written as a plain line every few seconds when standard error is a
// log). A stop signal only asks the run to stop;
// the run then ends on a whole record and closes the file, and the
// program says how much reached it.
#include "cli/cli_run.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "cli/fresh_key.h"
#include "cli/json_reports.h"
#include "cli/parts.h"
#include "cli/progress_line.h"
#include "cli/progress_text.h"
#include "cli/run_summary.h"
#include "engine/digit_groups.h"
#include "engine/job.h"
#include "engine/number_text.h"
#include "engine/run.h"
#include "platform/core/file_errors.h"
#include "platform/core/run_signals.h"
#include "platform/core/system_io.h"

namespace {

using Clock = std::chrono::steady_clock;

// A plain progress line this often when standard error is not a terminal.
constexpr std::chrono::seconds kReportInterval(5);

// A reader at the other end of a pipe (head, say) would wait for a whole
// block of 100,000,000 bytes before its first byte; a block of 1,000,000
// is made in a millisecond or so. The bytes are the same either way; only
// the sizes of the writes differ, which matter for files, not pipes.
constexpr std::int32_t kPipeBlock = 1000000;
constexpr std::int32_t kFileBlock = kLargestStagingRequest;

// Progress for a log (--progress with standard error not a terminal): a
// line of its own every kReportInterval, as long as the run goes on.
class ProgressReport final : public RunProgress {
public:
    ProgressReport(std::int64_t total, Clock::time_point start)
        : m_total(total), m_start(start), m_next(start + kReportInterval) {}

    void OnStep(int, int, std::int64_t bytesHandedOver) override {
        const Clock::time_point now = Clock::now();
        m_rate.Add(std::chrono::duration<double>(now - m_start).count(), bytesHandedOver);
        if (now < m_next)
            return;
        m_next = now + kReportInterval;
        std::fprintf(
            stderr, "morvane-cli: %s\n",
            FormatProgressReport(bytesHandedOver, m_total, m_rate.BytesPerSecond()).c_str());
        std::fflush(stderr);
    }
    void OnEnd(RunOutcome, int) override {}

private:
    std::int64_t m_total;
    Clock::time_point m_start;
    Clock::time_point m_next;
    RecentRate m_rate;
};

std::string KeyText(const RunKey& key) {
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

// "1 record", "2 records"; with kind "whole ", "1 whole record".
std::string RecordsText(std::int64_t records, const char* kind = "") {
    return DigitGroups(records) + " " + kind + (records == 1 ? "record" : "records");
}

// What a run's file holds at its end, or -1 when that cannot be told. A run
// that never opened its file put nothing in it; after a failed write the
// run cut its file back to whole records and said what it kept.
std::int64_t BytesInFile(const CliJob& job, const RunResult& result) {
    switch (result.outcome) {
    case RunOutcome::Success:
    case RunOutcome::Stopped:
        // Everything handed over was written out before the close.
        return result.bytesHandedOver;
    case RunOutcome::DiskFull:
    case RunOutcome::WriteFailed:
        return result.bytesKept >= 0 ? result.bytesKept : SizeOnDisk(job);
    case RunOutcome::OpenFailed:
    case RunOutcome::NoMemory:
    case RunOutcome::Refused:
    case RunOutcome::None:
        break;
    }
    return 0;
}

// " (it holds 1,024 bytes: 4 whole records)" after a failed write, or ""
// when the size cannot be told (standard output, a device).
std::string HoldsText(const CliJob& job, std::int64_t bytes) {
    if (bytes < 0)
        return "";
    return " (it holds " + DigitGroups(bytes) +
           " bytes: " + RecordsText(job.WholeRecords(bytes), "whole ") + ")";
}

// The system's reason, or in plainer words what a lock refused and what
// is no file at all.
std::string ReasonText(const CliJob& job, RunOutcome outcome, int error) {
    const platform::FileFault fault =
        platform::FaultOf(platform::LastSystemError(error), job.output.c_str());
    if (outcome == RunOutcome::OpenFailed && fault == platform::FileFault::Busy)
        return "another process is using it";
    if (fault == platform::FileFault::Console)
        return "it is a console, not a file; give a file name, or - and redirect standard output";
    // A device's name (NUL) names no file, yet opens: only a refused open
    // is the name's fault.
    if (outcome == RunOutcome::OpenFailed && fault == platform::FileFault::NameNotAllowed)
        return "the name cannot be a file name on this system";
    return std::strerror(error);
}

const char* OutcomeName(RunOutcome outcome) {
    switch (outcome) {
    case RunOutcome::Success:
        return "success";
    case RunOutcome::Stopped:
        return "stopped";
    case RunOutcome::DiskFull:
        return "disk-full";
    case RunOutcome::WriteFailed:
        return "write-failed";
    case RunOutcome::OpenFailed:
        return "open-failed";
    case RunOutcome::NoMemory:
        return "no-memory";
    case RunOutcome::Refused:
    case RunOutcome::None:
        break;
    }
    return "refused";
}

// The stop signal's name, and the word the message starts with.
struct StopSignalText {
    const char* name;
    const char* said;
    int exitStatus;
};

StopSignalText TextOfSignal(platform::StopSignal signal) {
    switch (signal) {
    case platform::StopSignal::HangUp:
        return {"SIGHUP", "hung up", kExitHangUp};
    case platform::StopSignal::Terminate:
        return {"SIGTERM", "terminated", kExitTerminated};
    case platform::StopSignal::Interrupt:
    case platform::StopSignal::None:
        break;
    }
    return {"SIGINT", "interrupted", kExitInterrupted};
}

// A job refused before anything is touched, told on standard error as a
// refused command line is: a message, or under --json its object.
int RefuseRun(const CliJob& job, const std::string& message) {
    if (job.json)
        std::fputs(UsageErrorJson(message).c_str(), stderr);
    else
        std::fprintf(stderr, "morvane-cli: %s\n", message.c_str());
    return kExitUsage;
}

} // namespace

std::string SizeText(const CliJob& job) {
    return "--size " + job.sizeText + ": " + RecordsText(job.records) + " of " +
           DigitGroups(job.RecordBytes()) + " bytes, " + DigitGroups(job.FileBytes()) +
           " bytes of " + DigitGroups(job.sizeBytes);
}

std::string DataSizeText(std::int64_t bytes) {
    const std::string units = FormatUnitGroups(FormatDigitGroups(bytes));
    return units.empty() ? DigitGroups(bytes) : units;
}

std::string DryRunText(const CliJob& job) {
    const std::int64_t bytes = job.FileBytes();
    std::string text;
    if (job.sizeBytes >= 0)
        text += "records        " + DigitGroups(job.records) + "\n";
    text += "record length  ";
    text += FormatDigitGroups(job.RecordLength());
    text += "\ndata size      ";
    text += DataSizeText(bytes);
    text += "\nbytes          ";
    text += FormatDigitGroups(bytes);
    text += "\n";
    if (job.HeaderBytes() > 0)
        text += std::string("header line    ") + FormatDigitGroups(job.HeaderBytes()) + " bytes\n";
    text += PartDryRunText(PartOf(job));
    return text;
}

bool WriteReport(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    std::fprintf(stderr, "morvane-cli: cannot write standard output: %s\n", std::strerror(errno));
    return false;
}

int RunJob(const CliJob& job) {
    const bool toStandardOutput = job.output == "-";
    const int standardOutput = toStandardOutput ? platform::BinaryStandardOutput() : -1;
    const std::optional<RunKey> key = job.key ? job.key : FreshKey();
    if (!key) {
        std::fprintf(stderr, "morvane-cli: cannot draw a key from the system's random source: %s\n",
                     std::strerror(errno));
        return kExitRunFailed;
    }
    // A program started without a standard output (Windows: from a
    // scheduler, or "1>&-") would otherwise make a file named "-".
    if (toStandardOutput && standardOutput < 0) {
        const std::string reason = "the program was started without one";
        if (job.json) {
            RunSummary summary;
            summary.outcome = OutcomeName(RunOutcome::OpenFailed);
            summary.exitStatus = kExitRunFailed;
            summary.bytes = 0;
            summary.records = 0;
            summary.key = *key;
            summary.path = job.output;
            summary.error = reason;
            std::fputs(JsonSummary(summary).c_str(), stderr);
        } else {
            std::fprintf(stderr, "morvane-cli: cannot write standard output: %s\n", reason.c_str());
        }
        return kExitRunFailed;
    }
    if (toStandardOutput && platform::IsTerminal(standardOutput))
        return RefuseRun(job, "standard output is a terminal; redirect it to a file or a pipe, "
                              "or give a file name");
    // As cat refuses an input file that is its output: every message the
    // run writes would land in the data.
    if (toStandardOutput ? platform::SameRegularFile(2, standardOutput)
                         : platform::SameRegularFile(2, job.output.c_str()))
        return RefuseRun(job, (toStandardOutput ? std::string("standard error and standard output")
                                                : "standard error and " + job.output) +
                                  " are the same file, where messages would land in the data; "
                                  "send standard error elsewhere");

    const bool talk = !job.quiet && !job.json;
    if (talk && job.sizeBytes >= 0)
        std::fprintf(stderr, "morvane-cli: %s\n", SizeText(job).c_str());
    if (talk)
        std::fprintf(stderr, "morvane-cli: key %s (give it to --key to make this file again)\n",
                     KeyText(*key).c_str());

    // A part is a run of its own records, from its first record on.
    const PartRange part = PartOf(job);
    RunTarget target;
    target.path = job.output;
    target.fd = toStandardOutput ? standardOutput : -1;
    target.key = key;
    target.firstRecord = part.firstRecord;
    // A file the run opens is cut back to whole records if a write fails;
    // what standard output leads to is not the run's to cut.
    target.cutToWholeRecords = !toStandardOutput;
    target.syncBeforeClose = job.fsync;
    target.makingThreads = job.threads;
    // A paced run's progress follows what it wrote within a small block.
    target.largestBlock = (toStandardOutput && !platform::IsRegularFile(target.fd)) || job.rate > 0
                              ? kPipeBlock
                              : kFileBlock;
    target.bytesPerSecond = job.rate;

    const std::int64_t total = part.bytes;
    const Clock::time_point start = Clock::now();
    std::atomic<std::int32_t> stopRequest{0};
    platform::RunSignals signals(stopRequest);
    const bool onTerminal = platform::IsTerminal(2);
    ProgressLine line(total, start, &signals);
    ProgressReport report(total, start);
    const bool showLine = !job.quiet && onTerminal;
    RunControl control;
    control.stop = &stopRequest;
    if (showLine)
        control.progress = &line;
    else if (job.progress)
        control.progress = &report;

    const RunResult result = Run(PartJob(job, part), target, control);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    // A reader that went away ends the program as SIGPIPE ends it where
    // there is one: without a word. What it read is its business.
    if (toStandardOutput && result.outcome == RunOutcome::WriteFailed &&
        platform::FaultOf(platform::LastSystemError(result.error), nullptr) ==
            platform::FileFault::BrokenPipe) {
        if (showLine)
            line.Finish(result.bytesHandedOver);
        return kExitBrokenPipe;
    }

    const std::int64_t written = result.bytesHandedOver;
    if (showLine)
        line.Finish(written);

    const platform::StopSignal stopSignal = signals.Received();
    const StopSignalText stop = TextOfSignal(stopSignal);
    const RunOutcome outcome = result.outcome;
    int status = kExitRunFailed;
    if (outcome == RunOutcome::Success)
        status = kExitSuccess;
    else if (stopSignal != platform::StopSignal::None)
        status = stop.exitStatus;

    if (job.json) {
        RunSummary summary;
        summary.outcome = OutcomeName(outcome);
        summary.exitStatus = status;
        const bool endedWhole = outcome == RunOutcome::Success || outcome == RunOutcome::Stopped;
        summary.bytes = BytesInFile(job, result);
        summary.records = summary.bytes < 0 ? -1 : job.WholeRecords(summary.bytes);
        summary.seconds = seconds;
        summary.key = *key;
        summary.path = job.output;
        if (!endedWhole && result.error != 0)
            summary.error = (result.syncFailed ? "the sync to the disk (--fsync) failed: " : "") +
                            ReasonText(job, outcome, result.error);
        if (stopSignal != platform::StopSignal::None)
            summary.signal = stop.name;
        std::fputs(JsonSummary(summary).c_str(), stderr);
        return status;
    }

    const std::string name = OutputName(job);
    const std::string reason = ReasonText(job, outcome, result.error);
    const std::string holds = HoldsText(job, BytesInFile(job, result));
    switch (outcome) {
    case RunOutcome::Success:
        if (!job.quiet)
            std::fprintf(stderr, "morvane-cli: wrote %s bytes%s to %s in %.1f s (%s)\n",
                         DigitGroups(written).c_str(),
                         part.Whole() ? "" : (" of " + PartText(part)).c_str(), name.c_str(),
                         seconds, FormatRate(written, seconds).c_str());
        break;
    case RunOutcome::Stopped:
        // Everything handed over was written out before the close.
        std::fprintf(stderr, "morvane-cli: %s: %s bytes (%s) reached %s\n", stop.said,
                     DigitGroups(written).c_str(),
                     RecordsText(job.WholeRecords(written), "whole ").c_str(), name.c_str());
        break;
    case RunOutcome::DiskFull:
        std::fprintf(stderr, "morvane-cli: disk full: %s is incomplete%s\n", name.c_str(),
                     holds.c_str());
        break;
    case RunOutcome::WriteFailed:
        if (result.syncFailed)
            std::fprintf(stderr,
                         "morvane-cli: wrote %s bytes to %s, but the sync to the disk (--fsync) "
                         "failed: %s%s\n",
                         DigitGroups(written).c_str(), name.c_str(), reason.c_str(), holds.c_str());
        else
            std::fprintf(stderr, "morvane-cli: cannot write %s: %s%s\n", name.c_str(),
                         reason.c_str(), holds.c_str());
        break;
    case RunOutcome::OpenFailed:
        std::fprintf(stderr, "morvane-cli: cannot open %s: %s\n", name.c_str(), reason.c_str());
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
    return status;
}

int MakeJob(const CliJob& job) {
    if (!job.dryRun)
        return RunJob(job);
    return WriteReport(job.json ? DryRunJson(job) : DryRunText(job)) ? kExitSuccess
                                                                     : kExitRunFailed;
}
