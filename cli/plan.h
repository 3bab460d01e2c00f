// What an orchestrator needs to run a job in parts, without arithmetic of
// its own: every part's records, its bytes in the whole file and a name
// for its file.
#pragma once

#include <cstdint>
#include <string>

#include "cli/options.h"
#include "cli/parts.h"

// base + "." + the part's number zero-padded to the width of the last
// one's, so that the names sort in the parts' order: "data.csv.07" for
// part 7 of 16, "data.csv.3" for part 3 of 4.
std::string PartFileName(const std::string& base, std::int64_t parts, std::int64_t part);

// The lines that list job.parts parts of the job, as PlanJob prints them,
// from part first to part last (both included). With job.json one JSON
// object a line; with job.names the file names alone; otherwise the table
// (its heading before part 0): the part, first_record (from 1), records,
// first_byte and last_byte (in the whole file, from 0), bytes and file.
std::string PlanText(const CliJob& job, std::int64_t first, std::int64_t last);

// Prints the plan of job.parts parts of the job on standard output, named
// after job.output. Returns kExitSuccess, or kExitRunFailed when standard
// output could not take it (said on standard error).
int PlanJob(const CliJob& job);
