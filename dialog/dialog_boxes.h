// Every message box the dialog shows, from one table: what it says first,
// whose name its caption bears and its buttons. A box is named by what it
// tells: a refused start (StartFault), the end of a run (RunOutcome), or
// one of the two moments that are neither (DialogMoment). What follows the
// first text (the path and the reason of a failed create, the bytes a
// failed file holds, a stopped run's records) is known only when the box
// is shown, and the dialog adds it then (CMorvaneDlg::ShowBox).
#pragma once

#include <string>
#include <variant>

#include "dialog/start_faults.h"
#include "engine/run_progress.h"
#include "platform/framework.h"

enum class DialogMoment {
    WorkerNotStarted, // the start command could not start the worker
    AskToStop,        // a close attempt during a run asks whether to stop it
};

using BoxSubject = std::variant<StartFault, RunOutcome, DialogMoment>;

enum class BoxCaption {
    Program,    // the program's name
    OutputFile, // the path of the run's output file
};

struct DialogBox {
    std::string text;
    BoxCaption caption;
    UINT flags;
};

// The box of subject; null for the subjects that show none (no fault, no
// run ended).
const DialogBox* BoxOf(BoxSubject subject);
