// What a check tells: a verdict on standard output (a match only when not
// quiet), trouble on standard error, and under --json one JSON object a
// file. A verdict that did not arrive is no success, as with the help.
#include "cli/verify.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/job_report.h"
#include "cli/json_reports.h"
#include "cli/parts.h"
#include "cli/progress_line.h"
#include "cli/verify_parts.h"
#include "engine/digit_groups.h"
#include "engine/job.h"
#include "platform/core/system_io.h"

namespace {

// At most this many parts are named in the line that ends a check of the
// parts; a count tells of the others.
constexpr std::size_t kNamedParts = 10;

bool ShowsProgress(const CliJob& job) {
    return !job.quiet && !job.json && platform::IsTerminal(2);
}

// The check of every part's file, told: with --json a line of JSON a part
// (JSON Lines, as plan's); otherwise each difference, and a last line that
// names the parts to make again.
int ReportParts(const CliJob& job) {
    const bool showProgress = ShowsProgress(job);
    ProgressLine line(PartFilesBytes(job), ProgressLine::Clock::now());
    const std::vector<PartVerdict> verdicts = CheckParts(job, [&](std::int64_t bytes) {
        if (showProgress)
            line.Update(bytes);
    });
    if (showProgress)
        line.Finish(PartFilesBytes(job));

    // Printed once the progress line is finished.
    std::string report;
    std::string trouble;
    std::vector<std::int64_t> faulty;
    CliJob one = job;
    one.files.clear();
    for (const PartVerdict& verdict : verdicts) {
        const VerifyResult& result = verdict.result;
        if (result.exitStatus == kExitUsage)
            trouble += "morvane-cli: " + result.message;
        else if (result.exitStatus != kExitSuccess)
            faulty.push_back(verdict.part);
        if (job.json) {
            // A line of JSON a part, whatever its verdict, and nothing else.
            one.part = verdict.part;
            one.output = verdict.path;
            report += VerifyJson(one, result, verdict.part);
        } else if (result.exitStatus != kExitUsage &&
                   (result.exitStatus != kExitSuccess || !job.quiet)) {
            report += result.message;
        }
    }
    const int status = !trouble.empty() ? kExitUsage
                       : faulty.empty() ? kExitSuccess
                                        : kExitRunFailed;
    if (job.json)
        return WriteReport(report) ? status : kExitRunFailed;

    const std::string parts = DigitGroups(job.parts);
    if (!faulty.empty()) {
        std::string named;
        for (std::size_t i = 0; i < faulty.size() && i < kNamedParts; ++i)
            named += (i ? ", " : "") + DigitGroups(faulty[i]);
        if (faulty.size() > kNamedParts)
            named += " and " + DigitGroups(std::int64_t(faulty.size() - kNamedParts)) + " more";
        // A single part is named in the command that makes it again; several
        // are made one command each, K for each of them. The numbers of a
        // command are plain, never grouped.
        const bool single = faulty.size() == 1;
        report += DigitGroups(std::int64_t(faulty.size())) + " of " + parts + " parts " +
                  (single ? "differs" : "differ") + " from the job (" +
                  (single ? "part " : "parts ") + named + "); the first difference is in part " +
                  DigitGroups(faulty.front()) + ", " + job.files[std::size_t(faulty.front())] +
                  ": make " + (single ? "it" : "each") + " again with --parts " +
                  std::to_string(job.parts) + " --part " +
                  (single ? std::to_string(faulty.front()) : std::string("K")) + "\n";
    } else if (trouble.empty() && !job.quiet) {
        report +=
            (job.parts == 1 ? std::string("the 1 part matches") : "all " + parts + " parts match") +
            " the job (" + DigitGroups(PartFilesBytes(job)) + " bytes)\n";
    }
    const bool reported = report.empty() || WriteReport(report);
    std::fputs(trouble.c_str(), stderr);
    return reported || status == kExitUsage ? status : kExitRunFailed;
}

} // namespace

int VerifyJob(const CliJob& job) {
    if (!job.files.empty())
        return ReportParts(job);
    const bool showProgress = ShowsProgress(job);
    ProgressLine line(PartOf(job).bytes, ProgressLine::Clock::now());
    std::int64_t done = 0;
    int openError = 0;
    const VerifyResult result = VerifyPath(
        job, job.output,
        [&](std::int64_t bytes) {
            done = bytes;
            if (showProgress)
                line.Update(bytes);
        },
        openError);
    if (showProgress && openError == 0)
        line.Finish(done);

    if (job.json)
        return WriteReport(VerifyJson(job, result)) || result.exitStatus == kExitUsage
                   ? result.exitStatus
                   : kExitRunFailed;
    if (result.exitStatus == kExitUsage)
        std::fprintf(stderr, "morvane-cli: %s", result.message.c_str());
    else if ((result.exitStatus != kExitSuccess || !job.quiet) && !WriteReport(result.message))
        return kExitRunFailed;
    return result.exitStatus;
}

std::string VerifyJson(const CliJob& job, const VerifyResult& result,
                       std::optional<std::int64_t> part) {
    std::string json = "{\"outcome\":" + JsonString(result.outcome);
    json += ",\"exit_status\":" + std::to_string(result.exitStatus);
    json += ",\"bytes\":" + std::to_string(result.compared);
    json += ",\"path\":" + JsonString(job.output);
    if (part)
        json += ",\"part\":" + std::to_string(*part);
    if (result.offset >= 0) {
        const PartRange part = PartOf(job);
        const BytePlace place = PlaceOfByte(job, result.offset);
        json += ",\"difference\":{\"offset\":" + std::to_string(result.offset);
        // A longer file goes on past the job's last record, and the header
        // line is before its first: no record or field of the job is there.
        const bool noRecord = result.outcome == "longer" || place.what == BytePlace::What::Header;
        json += ",\"record\":" + (noRecord ? std::string("null")
                                           : std::to_string(part.firstRecord + place.record + 1));
        if (job.kind == JobKind::Csv) {
            const bool inField = !noRecord && place.what == BytePlace::What::Character;
            json +=
                ",\"field\":" + (inField ? std::to_string(place.field + 1) : std::string("null"));
        }
        json += ",\"expected\":" + JsonString(result.expected);
        json += ",\"found\":" + JsonString(result.found) + "}";
    }
    if (result.outcome == "error") {
        std::string error = result.message;
        if (!error.empty() && error.back() == '\n')
            error.pop_back();
        json += ",\"error\":" + JsonString(error);
    }
    return json + "}\n";
}
