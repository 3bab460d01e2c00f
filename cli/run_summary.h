// The end of a run as one JSON object (--json), for scripts and CI logs
// that would otherwise pick numbers out of a sentence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/run.h"

struct RunSummary {
    std::string outcome; // "success", "stopped", "disk-full", "write-failed",
                         // "open-failed", "no-memory" or "refused"
    int exitStatus = 0;
    std::int64_t bytes = -1;   // bytes that reached the file; -1: not known
    std::int64_t records = -1; // whole records among them; -1: not known
    double seconds = 0;
    RunKey key{};
    std::string path;   // OUTPUT as given, "-" for standard output
    std::string error;  // the system's reason for a failure, or empty
    std::string signal; // "SIGINT", "SIGTERM" or "SIGHUP" for a stopped run, or empty
};

// One line ending in a newline, e.g.
// {"outcome":"success","exit_status":0,"bytes":256,"records":1,
//  "seconds":0.012345,"mb_per_s":0.0,"key":[1,2,3,4],"path":"out.txt"}
// bytes and records are null when not known; error and signal appear only
// when not empty; mb_per_s is 0 before any time has passed. The key words
// are whole JSON numbers up to 2^64 - 1.
std::string JsonSummary(const RunSummary& summary);

// text as a JSON string with its quotes. Control characters, '"' and '\'
// are escaped; UTF-8 passes through, and each byte that is not part of a
// well-formed UTF-8 sequence becomes U+FFFD, so the result is valid JSON
// whatever bytes a path holds.
std::string JsonString(std::string_view text);
