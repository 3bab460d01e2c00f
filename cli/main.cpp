// morvane-cli: the generation engine without a window, for scripts,
// pipelines and machines without a display.
#include <cstdio>

#include "cli/cli_run.h"
#include "cli/json_reports.h"
#include "cli/options.h"
#include "cli/plan.h"
#include "cli/process_setup.h"
#include "cli/verify.h"

int main(int argc, char* argv[]) {
    SettleProcess();
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    // Help and --version are the report itself: one that did not arrive
    // is a failure.
    const bool reported = WriteReport(parsed.out);
    std::fputs(parsed.err.c_str(), stderr);
    if (!parsed.run)
        return reported || parsed.exitStatus != kExitSuccess ? parsed.exitStatus : kExitRunFailed;
    if (parsed.verify)
        return VerifyJob(parsed.job);
    if (parsed.plan)
        return PlanJob(parsed.job);
    if (parsed.job.dryRun)
        return WriteReport(parsed.job.json ? DryRunJson(parsed.job) : DryRunText(parsed.job))
                   ? kExitSuccess
                   : kExitRunFailed;
    return RunJob(parsed.job);
}
