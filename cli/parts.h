// A job split into parts that separate processes make at once: which
// records and bytes of the whole job one part holds, how a part is set up
// for a run, and what the program says about it.
#pragma once

#include <cstdint>
#include <string>

#include "cli/options.h"
#include "engine/job.h"

// One part of a job split into parts: part K of N holds records
// floor(K x R / N) to floor((K + 1) x R / N) - 1 (0-based) of the job's R
// records, so that the N parts in order are the whole job, each part
// within one record of the others' size. The whole job is part 0 of 1.
struct PartRange {
    std::int64_t parts = 1;
    std::int64_t part = 0;
    std::int64_t firstRecord = 0; // 0-based, in the whole job
    std::int64_t records = 0;
    // Where the part's stretch of the whole job's file begins and its
    // bytes: its records, and for part 0 the header line before them.
    std::int64_t firstByte = 0;
    std::int64_t wholeFileBytes = 0;
    // The bytes of the part's own file: with a header line every part's
    // file begins with it, so that each part loads alone; without, the
    // same as wholeFileBytes.
    std::int64_t bytes = 0;

    bool Whole() const { return parts == 1; }
};

// The bytes of the files of all the job's parts together: the whole job's
// file, and a header line more for each part after the first.
std::int64_t PartFilesBytes(const CliJob& job);

// floor(k x records / parts) for 0 <= k <= parts and 0 < parts, exactly,
// whatever the size of the product.
std::int64_t PartBoundary(std::int64_t records, std::int64_t parts, std::int64_t k);

// The part that job.parts and job.part choose; job is one that
// ParseCommandLine accepted, so every figure fits.
PartRange PartOf(const CliJob& job);

// The part as a job of its own: the job with the part's record count. Its
// run starts at the part's first record (RunTarget::firstRecord).
Job PartJob(const CliJob& job, const PartRange& part);

// Converts --parts alone (as typed) into job.parts: 1 <= N <= the record
// count. Returns the refusal, or "" when it is good.
std::string ReadPartCount(const std::string& partsText, CliJob& job);

// Converts --parts and --part (given or not, as typed) into job, which
// has its record count and its key already. Returns the refusal, naming
// the option and what it takes, or "" when the options are good: both or
// neither given, 1 <= N <= the record count, 0 <= K < N, and a key given
// when N > 1, since every part must draw from the same sequence.
std::string ReadPartOptions(bool partsGiven, const std::string& partsText, bool partGiven,
                            const std::string& partText, CliJob& job);

// "part 1 of 4 (records 250,001 to 500,000)", records numbered from 1 as
// lines are; "" for the whole job.
std::string PartText(const PartRange& part);

// The lines --dry-run adds for a part: its number, its first record and
// record count, and its bytes' range in the whole file; "" for the whole
// job.
std::string PartDryRunText(const PartRange& part);
