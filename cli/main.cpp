// morvane-cli: the generation engine without a window, for scripts,
// pipelines and machines without a display.
#include <cstdio>

#include "cli/cli_run.h"
#include "cli/options.h"
#include "cli/plan.h"
#include "cli/verify.h"
#include "platform/core/system_io.h"

int main(int argc, char* argv[]) {
    platform::SettleProcess();
    const ParsedCommandLine parsed =
        ParseCommandLine(argc, argv, HelpColumns(platform::StandardOutputColumns()));
    // Help and --version are the report itself: one that did not arrive
    // is a failure.
    const bool reported = WriteReport(parsed.out);
    std::fputs(parsed.err.c_str(), stderr);
    switch (parsed.command) {
    case CliCommand::None:
        break;
    case CliCommand::Text:
    case CliCommand::Csv:
        return MakeJob(parsed.job);
    case CliCommand::Verify:
        return VerifyJob(parsed.job);
    case CliCommand::Plan:
        return PlanJob(parsed.job);
    }
    return reported || parsed.exitStatus != kExitSuccess ? parsed.exitStatus : kExitRunFailed;
}
