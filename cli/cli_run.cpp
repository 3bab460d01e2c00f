// The run happens on the calling thread, through the engine's one entry
// Run, which starts and ends whatever threads of its own it makes records
// and writes with. The progress line is driven by the run's progress
// steps, which come on this thread (redrawn a few times a second at most,
// or written as a plain line at the first step kProgressReportSeconds or
// more after the last when standard error is a log). A stop signal only asks the run to stop;
// the run then ends on a whole record and closes the file, and the
// program says how much reached it.
#include "cli/cli_run.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/fresh_key.h"
#include "cli/job_report.h"
#include "cli/parts.h"
#include "cli/progress_line.h"
#include "cli/progress_text.h"
#include "engine/job.h"
#include "engine/run.h"
#include "platform/core/run_signals.h"
#include "platform/core/system_io.h"

namespace {

using Clock = std::chrono::steady_clock;

// A plain progress line this often when standard error is not a terminal.
constexpr std::chrono::seconds kReportInterval(kProgressReportSeconds);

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

// Why a run to job.output (standard output: the descriptor standardOutput)
// is refused before anything is touched, or "".
std::string RefusalOf(const CliJob& job, int standardOutput) {
    const bool toStandardOutput = job.output == "-";
    if (toStandardOutput && platform::IsTerminal(standardOutput))
        return "standard output is a terminal; redirect it to a file or a pipe, or give a file "
               "name";
    // As cat refuses an input file that is its output: every message the
    // run writes would land in the data.
    if (toStandardOutput ? platform::SameRegularFile(2, standardOutput)
                         : platform::SameRegularFile(2, job.output.c_str()))
        return (toStandardOutput ? std::string("standard error and standard output")
                                 : "standard error and " + job.output) +
               " are the same file, where messages would land in the data; send standard error "
               "elsewhere";
    return "";
}

// Where the run of part of the job goes, with what key and in what blocks.
RunTarget TargetOf(const CliJob& job, const PartRange& part, const RunKey& key,
                   int standardOutput) {
    const bool toStandardOutput = job.output == "-";
    RunTarget target;
    target.path = job.output;
    target.fd = toStandardOutput ? standardOutput : -1;
    target.key = key;
    // A part is a run of its own records, from its first record on.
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
    return target;
}

} // namespace

int RunJob(const CliJob& job) {
    const bool toStandardOutput = job.output == "-";
    const int standardOutput = toStandardOutput ? platform::BinaryStandardOutput() : -1;
    const std::optional<RunKey> key = job.key ? job.key : FreshKey();
    if (!key)
        return TellKeyFailure(errno);
    // A program started without a standard output (Windows: from a
    // scheduler, or "1>&-") would otherwise make a file named "-".
    if (toStandardOutput && standardOutput < 0)
        return TellNoStandardOutput(job, *key);
    if (const std::string refusal = RefusalOf(job, standardOutput); !refusal.empty())
        return TellRefusal(job, refusal);
    TellRunStart(job, *key);

    const PartRange part = PartOf(job);
    const RunTarget target = TargetOf(job, part, *key, standardOutput);
    const Clock::time_point start = Clock::now();
    std::atomic<std::int32_t> stopRequest{0};
    platform::RunSignals signals(stopRequest);
    ProgressLine line(part.bytes, start, &signals);
    ProgressReport report(part.bytes, start);
    const bool showLine = !job.quiet && platform::IsTerminal(2);
    RunControl control;
    control.stop = &stopRequest;
    if (showLine)
        control.progress = &line;
    else if (job.progress)
        control.progress = &report;

    RunEnd end;
    end.result = Run(PartJob(job, part), target, control);
    end.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (showLine)
        line.Finish(end.result.bytesHandedOver);
    end.key = *key;
    end.signal = signals.Received();
    return TellRunEnd(job, end);
}

int MakeJob(const CliJob& job) {
    return job.dryRun ? TellDryRun(job) : RunJob(job);
}
