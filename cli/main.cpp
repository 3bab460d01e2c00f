// morvane-cli: the generation engine without a window, for scripts,
// pipelines and machines without a display.
#include <cstdio>

#include "cli/cli_run.h"
#include "cli/options.h"
#include "cli/verify.h"

int main(int argc, char* argv[]) {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    std::fputs(parsed.out.c_str(), stdout);
    std::fputs(parsed.err.c_str(), stderr);
    if (!parsed.run)
        return parsed.exitStatus;
    if (parsed.verify)
        return VerifyJob(parsed.job);
    if (parsed.job.dryRun) {
        std::fputs(DryRunText(parsed.job).c_str(), stdout);
        return kExitSuccess;
    }
    std::fflush(stdout);
    return RunJob(parsed.job);
}
