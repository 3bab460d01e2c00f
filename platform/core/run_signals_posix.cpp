// The run's handlers on POSIX are installed with SA_RESTART, so that a
// write to a slow pipe is not cut short by a signal that only asks for a
// stop or a redraw.
#include <csignal>

#include "platform/core/run_signals_private.h"

namespace platform {

namespace {

struct sigaction g_previous[kStopSignalCount];
struct sigaction g_previousResize;

void Install(int number, SignalHandler handler, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, previous);
}

} // namespace

bool KeepStopSignal(int slot) {
    sigaction(kStopSignals[slot].number, nullptr, &g_previous[slot]);
    return g_previous[slot].sa_handler != SIG_IGN;
}

void CatchStopSignal(int slot, SignalHandler handler) {
    Install(kStopSignals[slot].number, handler, nullptr);
}

void PutBackStopSignal(int slot) {
    sigaction(kStopSignals[slot].number, &g_previous[slot], nullptr);
}

void SetDefaultAction(int number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(number, &action, nullptr);
}

void CatchResize(SignalHandler handler) {
    Install(SIGWINCH, handler, &g_previousResize);
}

void PutBackResize() {
    sigaction(SIGWINCH, &g_previousResize, nullptr);
}

BrokenPipeIgnored::BrokenPipeIgnored() : m_previous(std::signal(SIGPIPE, SIG_IGN)) {}

BrokenPipeIgnored::~BrokenPipeIgnored() {
    std::signal(SIGPIPE, m_previous == SIG_ERR ? SIG_DFL : m_previous);
}

} // namespace platform
