// The numbers are plain, without digit groups, and the table's columns are
// single words, so that awk, cut and spreadsheets read them as they are;
// the file name comes last, since a name may hold spaces. A job may be
// split into as many parts as it has records, so the plan is printed in
// blocks rather than built whole, and stops at the first block that
// standard output refuses.
#include "cli/plan.h"

#include <algorithm>

#include "cli/cli_run.h"
#include "cli/run_summary.h"

namespace {

// Lines in one block written at a time.
constexpr std::int64_t kBlockLines = 4096;

int DecimalWidth(std::int64_t value) {
    return int(std::to_string(value).size());
}

// value right-aligned in width columns, then two spaces.
std::string Column(const std::string& value, int width) {
    return std::string(std::size_t(std::max(0, width - int(value.size()))), ' ') + value + "  ";
}

} // namespace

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
