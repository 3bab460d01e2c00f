// The process-wide settings and run records back at the values the program
// starts with, so that the tests of the dialog and of its front in the
// engine do not leak settings into one another.
#pragma once

#include "engine/gen_settings.h"
#include "engine/run_front.h"

inline void ResetSharedState() {
    ResetGenSettings();
    RunState.running.store(0);
    RunState.active.store(0);
    RunState.bytesWritten = 0;
    RunState.outcome = RunOutcome::None;
    RunState.error = 0;
    RunState.bytesInFile = -1;
    RunState.errorCode = 0;
    RunParam.path[0] = '\0';
}
