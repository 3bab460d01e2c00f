// What the run signals' shared code (run_signals.cpp) asks of each
// system's file: the stop signals it has, and how a handler is put in
// place and taken back, with sigaction on POSIX and signal on Windows.
#pragma once

#include <csignal>

#include "platform/core/run_signals.h"

namespace platform {

struct StopSignalNumber {
    int number;
    StopSignal signal;
};

// The stop signals a run answers, where the system has them.
inline constexpr StopSignalNumber kStopSignals[] = {
    {SIGINT, StopSignal::Interrupt},
    {SIGTERM, StopSignal::Terminate},
#ifdef SIGHUP
    {SIGHUP, StopSignal::HangUp},
#endif
};
inline constexpr int kStopSignalCount = int(sizeof kStopSignals / sizeof kStopSignals[0]);

using SignalHandler = void (*)(int);

// Keeps what is in place for kStopSignals[slot], for PutBackStopSignal;
// false when the signal is ignored, and stays so. (Windows tells what is
// in place only as it puts something else there: the signal is ignored
// until CatchStopSignal.)
bool KeepStopSignal(int slot);
// Puts handler in place for kStopSignals[slot], kept first.
void CatchStopSignal(int slot, SignalHandler handler);
// Puts back what KeepStopSignal found for kStopSignals[slot].
void PutBackStopSignal(int slot);
// The signal's default action from here on; safe inside a handler.
void SetDefaultAction(int number);
// Puts handler in place for a change of the terminal's size (SIGWINCH),
// and puts back what was there; nothing on a system without that signal.
void CatchResize(SignalHandler handler);
void PutBackResize();

} // namespace platform
