// The files of every part of a job, each checked against its own part, so
// that one pass tells every part to make again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/verify_compare.h"

// One part's file and what its check found.
struct PartVerdict {
    std::int64_t part = 0;
    std::string path;
    VerifyResult result;
};

// Checks job.files[K] against part K of job.parts, every one of them
// whatever the first one shows, in order. A part whose file does not exist
// differs, with the outcome "missing". progress, when set, is called with
// the bytes of the whole job checked so far.
std::vector<PartVerdict> CheckParts(const CliJob& job,
                                    const std::function<void(std::int64_t)>& progress);
