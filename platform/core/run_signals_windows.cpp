// The run's handlers on Windows are the C runtime's signal: the system has
// no sigaction, no SIGHUP and no SIGWINCH, and a write to a pipe whose
// reader has gone fails without a signal.
#include <csignal>

#include "platform/core/run_signals_private.h"

namespace platform {

namespace {
SignalHandler g_previous[kStopSignalCount];
} // namespace

bool KeepStopSignal(int slot) {
    g_previous[slot] = std::signal(kStopSignals[slot].number, SIG_IGN);
    return g_previous[slot] != SIG_IGN;
}

void CatchStopSignal(int slot, SignalHandler handler) {
    std::signal(kStopSignals[slot].number, handler);
}

void PutBackStopSignal(int slot) {
    std::signal(kStopSignals[slot].number,
                g_previous[slot] == SIG_ERR ? SIG_DFL : g_previous[slot]);
}

void SetDefaultAction(int number) {
    std::signal(number, SIG_DFL);
}

void CatchResize(SignalHandler) {}

void PutBackResize() {}

BrokenPipeIgnored::BrokenPipeIgnored() = default;
BrokenPipeIgnored::~BrokenPipeIgnored() = default;

} // namespace platform
