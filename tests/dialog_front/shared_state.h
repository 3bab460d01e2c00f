// The process-wide settings and run records of the dialog's front back at
// the values the program starts with, so that the tests of the dialog, of
// the front and of its runs short of memory do not leak settings into one
// another.
#pragma once

#include "dialog_front/gen_settings.h"
#include "dialog_front/run_front.h"

inline void ResetSharedState() {
    ResetGenSettings();
    RunState.running.store(0);
    RunState.active.store(0);
    RunState.bytesHandedOver = 0;
    RunState.outcome = RunOutcome::None;
    RunState.error = 0;
    RunState.bytesInFile = -1;
    RunState.errorCode = 0;
    RunParam.path[0] = '\0';
}
