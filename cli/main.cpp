// morvane-cli: the generation engine without a window, for scripts,
// pipelines and machines without a display.
#include <cstdio>

#include "cli/cli_run.h"
#include "cli/job_report.h"
#include "cli/options.h"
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
    // Started by a double-click, the program has a console of its own,
    // which closes with it before anyone reads why it did nothing.
    if (argc <= 1 && platform::ConsoleIsOwn()) {
        std::fputs("\nmorvane-cli is a command-line program: open a command prompt (cmd or "
                   "PowerShell)\nand run it there, for example: morvane-cli --help\n"
                   "Press a key to close this window.\n",
                   stderr);
        std::fflush(stderr);
        platform::WaitForKey();
    }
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
