// The plan's numbers are plain, without digit groups, and its table's
// columns are single words, so that awk, cut and spreadsheets read them as
// they are; the file name comes last, since a name may hold spaces. A job
// may be split into as many parts as it has records, so the plan is
// printed in blocks rather than built whole, and stops at the first block
// that standard output refuses. The JSON is written by hand (see
// json_reports.h).
#include "cli/job_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cli/json_reports.h"
#include "cli/parts.h"
#include "cli/progress_text.h"
#include "engine/digit_groups.h"
#include "engine/job.h"
#include "engine/number_text.h"
#include "platform/core/file_errors.h"

namespace {

// Lines of the plan in one block written at a time.
constexpr std::int64_t kBlockLines = 4096;

int DecimalWidth(std::int64_t value) {
    return int(std::to_string(value).size());
}

// value right-aligned in width columns, then two spaces.
std::string Column(const std::string& value, int width) {
    return std::string(std::size_t(std::max(0, width - int(value.size()))), ' ') + value + "  ";
}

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

// kExitSuccess for a file written whole, the stop signal's status for a
// run a signal stopped, kExitRunFailed for anything else.
int ExitStatusOf(const RunEnd& end) {
    if (end.result.outcome == RunOutcome::Success)
        return kExitSuccess;
    if (end.signal != platform::StopSignal::None)
        return TextOfSignal(end.signal).exitStatus;
    return kExitRunFailed;
}

RunSummary SummaryOf(const CliJob& job, const RunEnd& end, int status) {
    const RunResult& result = end.result;
    const RunOutcome outcome = result.outcome;
    RunSummary summary;
    summary.outcome = OutcomeName(outcome);
    summary.exitStatus = status;
    const bool endedWhole = outcome == RunOutcome::Success || outcome == RunOutcome::Stopped;
    summary.bytes = BytesInFile(job, result);
    summary.records = summary.bytes < 0 ? -1 : job.WholeRecords(summary.bytes);
    summary.seconds = end.seconds;
    summary.key = end.key;
    summary.path = job.output;
    if (!endedWhole && result.error != 0)
        summary.error = (result.syncFailed ? "the sync to the disk (--fsync) failed: " : "") +
                        ReasonText(job, outcome, result.error);
    if (end.signal != platform::StopSignal::None)
        summary.signal = TextOfSignal(end.signal).name;
    return summary;
}

// The run's end in words, on standard error.
void SayRunEnd(const CliJob& job, const RunEnd& end) {
    const RunResult& result = end.result;
    const std::int64_t written = result.bytesHandedOver;
    const std::string name = OutputName(job);
    const std::string reason = ReasonText(job, result.outcome, result.error);
    const std::string holds = HoldsText(job, BytesInFile(job, result));
    switch (result.outcome) {
    case RunOutcome::Success:
        if (!job.quiet) {
            const PartRange part = PartOf(job);
            std::fprintf(stderr, "morvane-cli: wrote %s bytes%s to %s in %.1f s (%s)\n",
                         DigitGroups(written).c_str(),
                         part.Whole() ? "" : (" of " + PartText(part)).c_str(), name.c_str(),
                         end.seconds, FormatRate(written, end.seconds).c_str());
        }
        break;
    case RunOutcome::Stopped:
        // Everything handed over was written out before the close.
        std::fprintf(stderr, "morvane-cli: %s: %s bytes (%s) reached %s\n",
                     TextOfSignal(end.signal).said, DigitGroups(written).c_str(),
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
}

} // namespace

bool WriteReport(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    std::fprintf(stderr, "morvane-cli: cannot write standard output: %s\n", std::strerror(errno));
    return false;
}

std::string DataSizeText(std::int64_t bytes) {
    const std::string units = FormatUnitGroups(FormatDigitGroups(bytes));
    return units.empty() ? DigitGroups(bytes) : units;
}

std::string SizeText(const CliJob& job) {
    return "--size " + job.sizeText + ": " + RecordsText(job.records) + " of " +
           DigitGroups(job.RecordBytes()) + " bytes, " + DigitGroups(job.FileBytes()) +
           " bytes of " + DigitGroups(job.sizeBytes);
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

std::string DryRunJson(const CliJob& job) {
    const auto field = [](const char* name, std::int64_t value) {
        return std::string(",\"") + name + "\":" + std::to_string(value);
    };
    std::string json = "{\"command\":";
    json += job.kind == JobKind::Text ? "\"text\"" : "\"csv\"";
    json += field("records", job.records);
    if (job.kind == JobKind::Text) {
        json += field("length", job.length);
    } else {
        json += field("fields", job.fields);
        json += field("field_length", job.fieldLength);
    }
    json += field("record_length", job.RecordLength());
    json += field("record_bytes", job.RecordBytes());
    json += std::string(",\"newline\":") + (job.lineEnd == LineEnd::Lf ? "\"lf\"" : "\"crlf\"");
    if (job.kind == JobKind::Csv)
        json += field("header_bytes", job.HeaderBytes());
    json += field("bytes", job.FileBytes());
    json += ",\"data_size\":" + JsonString(DataSizeText(job.FileBytes()));
    if (job.sizeBytes >= 0)
        json += ",\"size\":{\"given\":" + JsonString(job.sizeText) + field("bytes", job.sizeBytes) +
                "}";
    const PartRange part = PartOf(job);
    if (!part.Whole()) {
        json += ",\"part\":{\"parts\":" + std::to_string(part.parts);
        json += field("part", part.part);
        json += field("first_record", part.firstRecord + 1);
        json += field("records", part.records);
        json += field("first_byte", part.firstByte);
        json += field("last_byte", part.firstByte + part.wholeFileBytes - 1);
        json += field("bytes", part.bytes);
        json += "}";
    }
    json += ",\"path\":" + JsonString(job.output);
    return json + "}\n";
}

int TellDryRun(const CliJob& job) {
    return WriteReport(job.json ? DryRunJson(job) : DryRunText(job)) ? kExitSuccess
                                                                     : kExitRunFailed;
}

std::string PartFileName(const std::string& base, std::int64_t parts, std::int64_t part) {
    const std::string number = std::to_string(part);
    return base + "." + std::string(std::size_t(DecimalWidth(parts - 1)) - number.size(), '0') +
           number;
}

std::string PlanText(const CliJob& job, std::int64_t first, std::int64_t last) {
    // Every column is as wide as its largest value, the whole job's count
    // or size, or its heading.
    const char* const kHeadings[] = {"part",       "first_record", "records",
                                     "first_byte", "last_byte",    "bytes"};
    const std::int64_t largest[] = {job.parts - 1,   job.records,     job.records,
                                    job.FileBytes(), job.FileBytes(), job.FileBytes()};
    int widths[6];
    for (int c = 0; c < 6; ++c)
        widths[c] = std::max(int(std::string(kHeadings[c]).size()), DecimalWidth(largest[c]));

    std::string text;
    if (first == 0 && !job.json && !job.names) {
        for (int c = 0; c < 6; ++c)
            text += Column(kHeadings[c], widths[c]);
        text += "file\n";
    }
    CliJob one = job;
    for (std::int64_t k = first; k <= last; ++k) {
        one.part = k;
        const PartRange part = PartOf(one);
        const std::string file = PartFileName(job.output, job.parts, k);
        const std::int64_t values[] = {k,
                                       part.firstRecord + 1,
                                       part.records,
                                       part.firstByte,
                                       part.firstByte + part.wholeFileBytes - 1,
                                       part.bytes};
        if (job.names) {
            text += file + "\n";
        } else if (job.json) {
            // The keys are the table's headings.
            text += "{";
            for (int c = 0; c < 6; ++c) {
                text.append("\"").append(kHeadings[c]).append("\":");
                text += std::to_string(values[c]) + ",";
                if (c == 0)
                    text += "\"parts\":" + std::to_string(job.parts) + ",";
            }
            text += "\"file\":" + JsonString(file) + "}\n";
        } else {
            for (int c = 0; c < 6; ++c)
                text += Column(std::to_string(values[c]), widths[c]);
            text += file + "\n";
        }
    }
    return text;
}

int PlanJob(const CliJob& job) {
    // Counted so that no sum passes the part count, which may be the
    // largest number there is.
    for (std::int64_t first = 0;;) {
        const std::int64_t last = first + std::min(job.parts - 1 - first, kBlockLines - 1);
        if (!WriteReport(PlanText(job, first, last)))
            return kExitRunFailed;
        if (last == job.parts - 1)
            return kExitSuccess;
        first = last + 1;
    }
}

int TellKeyFailure(int error) {
    std::fprintf(stderr, "morvane-cli: cannot draw a key from the system's random source: %s\n",
                 std::strerror(error));
    return kExitRunFailed;
}

int TellNoStandardOutput(const CliJob& job, const RunKey& key) {
    const std::string reason = "the program was started without one";
    if (job.json) {
        RunSummary summary;
        summary.outcome = OutcomeName(RunOutcome::OpenFailed);
        summary.exitStatus = kExitRunFailed;
        summary.bytes = 0;
        summary.records = 0;
        summary.key = key;
        summary.path = job.output;
        summary.error = reason;
        std::fputs(JsonSummary(summary).c_str(), stderr);
    } else {
        std::fprintf(stderr, "morvane-cli: cannot write standard output: %s\n", reason.c_str());
    }
    return kExitRunFailed;
}

int TellRefusal(const CliJob& job, const std::string& message) {
    if (job.json)
        std::fputs(UsageErrorJson(message).c_str(), stderr);
    else
        std::fprintf(stderr, "morvane-cli: %s\n", message.c_str());
    return kExitUsage;
}

void TellRunStart(const CliJob& job, const RunKey& key) {
    if (job.quiet || job.json)
        return;
    if (job.sizeBytes >= 0)
        std::fprintf(stderr, "morvane-cli: %s\n", SizeText(job).c_str());
    std::fprintf(stderr, "morvane-cli: key %s (give it to --key to make this file again)\n",
                 KeyText(key).c_str());
}

int TellRunEnd(const CliJob& job, const RunEnd& end) {
    // A reader that went away ends the program as SIGPIPE ends it where
    // there is one: without a word. What it read is its business.
    if (job.output == "-" && end.result.outcome == RunOutcome::WriteFailed &&
        platform::FaultOf(platform::LastSystemError(end.result.error), nullptr) ==
            platform::FileFault::BrokenPipe)
        return kExitBrokenPipe;
    const int status = ExitStatusOf(end);
    if (job.json)
        std::fputs(JsonSummary(SummaryOf(job, end, status)).c_str(), stderr);
    else
        SayRunEnd(job, end);
    return status;
}

std::string JsonSummary(const RunSummary& summary) {
    const auto number = [](std::int64_t value) {
        return value < 0 ? std::string("null") : std::to_string(value);
    };
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", summary.seconds);
    char rate[32];
    const double megabytes = summary.bytes > 0 ? double(summary.bytes) / 1e6 : 0.0;
    std::snprintf(rate, sizeof rate, "%.1f",
                  summary.seconds > 0 ? megabytes / summary.seconds : 0.0);

    std::string json = "{\"outcome\":" + JsonString(summary.outcome);
    json += ",\"exit_status\":" + std::to_string(summary.exitStatus);
    json += ",\"bytes\":" + number(summary.bytes);
    json += ",\"records\":" + number(summary.records);
    json += ",\"seconds\":";
    json += seconds;
    json += ",\"mb_per_s\":";
    json += rate;
    json += ",\"key\":[" + std::to_string(summary.key[0]) + "," + std::to_string(summary.key[1]) +
            "," + std::to_string(summary.key[2]) + "," + std::to_string(summary.key[3]) + "]";
    json += ",\"path\":" + JsonString(summary.path);
    if (!summary.error.empty())
        json += ",\"error\":" + JsonString(summary.error);
    if (!summary.signal.empty())
        json += ",\"signal\":" + JsonString(summary.signal);
    return json + "}\n";
}
