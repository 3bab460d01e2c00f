// The parts are checked one after another, in order, so that the progress
// counts the whole job's bytes and the report lists the parts as the file
// holds them.
#include "cli/verify_parts.h"

#include <cerrno>

#include "cli/parts.h"
#include "engine/digit_groups.h"

std::vector<PartVerdict> CheckParts(const CliJob& job,
                                    const std::function<void(std::int64_t)>& progress) {
    std::vector<PartVerdict> verdicts;
    std::int64_t before = 0;
    CliJob one = job;
    one.files.clear();
    for (std::int64_t k = 0; k < job.parts; ++k) {
        one.part = k;
        const PartRange part = PartOf(one);
        PartVerdict verdict;
        verdict.part = k;
        verdict.path = job.files[std::size_t(k)];
        int openError = 0;
        verdict.result = VerifyPath(
            one, verdict.path,
            [&](std::int64_t bytes) {
                if (progress)
                    progress(before + bytes);
            },
            openError);
        if (openError == ENOENT) {
            // A fault of the set, though no difference at any offset.
            verdict.result = VerifyResult(
                kExitRunFailed, Verdict(verdict.path, "missing, where " + Whose(part) + " has " +
                                                          DigitGroups(part.bytes) + " bytes"));
            verdict.result.outcome = "missing";
        }
        before += part.bytes;
        verdicts.push_back(std::move(verdict));
    }
    return verdicts;
}
