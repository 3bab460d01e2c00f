// The handlers only store flags and ask the run to stop: the run looks at
// its stop request between records, so the file still ends on a whole
// record with everything staged written out. On POSIX they are installed
// with SA_RESTART, so that a write to a slow pipe is not cut short by a
// signal that only asks for a stop or a redraw.
#include "platform/core/run_signals.h"

#include <csignal>

namespace platform {

namespace {

constexpr int kStopSignals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};
constexpr int kCount = int(sizeof kStopSignals / sizeof kStopSignals[0]);

volatile std::sig_atomic_t g_received = 0;
// The stop request of the run the object serves; set before any handler
// is installed.
std::atomic<std::int32_t>* volatile g_stop = nullptr;
volatile std::sig_atomic_t g_resized = 0;
// Which stop signals have our handler; read by the handler.
volatile std::sig_atomic_t g_caught[kCount] = {};

void SetDefault(int number) {
#ifdef _WIN32
    std::signal(number, SIG_DFL);
#else
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(number, &action, nullptr);
#endif
}

extern "C" void OnStopSignal(int number) {
    if (g_received == 0)
        g_received = number;
    g_stop->store(1);
    // From here a stop signal ends the program at once.
    for (int i = 0; i < kCount; ++i)
        if (g_caught[i])
            SetDefault(kStopSignals[i]);
}

#ifdef _WIN32
using Previous = void (*)(int);
Previous g_previous[kCount];
#else
struct sigaction g_previous[kCount];
struct sigaction g_previousResize;

extern "C" void OnResize(int) {
    g_resized = 1;
}

void Install(int number, void (*handler)(int), struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, previous);
}
#endif

} // namespace

RunSignals::RunSignals(std::atomic<std::int32_t>& stop) {
    g_stop = &stop;
    g_received = 0;
    g_resized = 0;
    for (int i = 0; i < kCount; ++i) {
        const int number = kStopSignals[i];
#ifdef _WIN32
        g_previous[i] = std::signal(number, SIG_IGN);
        g_caught[i] = g_previous[i] != SIG_IGN;
        if (g_caught[i])
            std::signal(number, OnStopSignal);
#else
        sigaction(number, nullptr, &g_previous[i]);
        g_caught[i] = g_previous[i].sa_handler != SIG_IGN;
        if (g_caught[i])
            Install(number, OnStopSignal, nullptr);
#endif
    }
#ifndef _WIN32
    Install(SIGWINCH, OnResize, &g_previousResize);
#endif
}

RunSignals::~RunSignals() {
    for (int i = 0; i < kCount; ++i) {
        if (!g_caught[i])
            continue;
        g_caught[i] = 0;
#ifdef _WIN32
        std::signal(kStopSignals[i], g_previous[i] == SIG_ERR ? SIG_DFL : g_previous[i]);
#else
        sigaction(kStopSignals[i], &g_previous[i], nullptr);
#endif
    }
#ifndef _WIN32
    sigaction(SIGWINCH, &g_previousResize, nullptr);
#endif
}

StopSignal RunSignals::Received() const {
    const int number = g_received;
#ifdef SIGHUP
    if (number == SIGHUP)
        return StopSignal::HangUp;
#endif
    if (number == SIGTERM)
        return StopSignal::Terminate;
    return number == SIGINT ? StopSignal::Interrupt : StopSignal::None;
}

bool RunSignals::TakeResize() {
    if (!g_resized)
        return false;
    g_resized = 0;
    return true;
}

BrokenPipeIgnored::BrokenPipeIgnored() {
#ifdef SIGPIPE
    m_previous = std::signal(SIGPIPE, SIG_IGN);
#endif
}

BrokenPipeIgnored::~BrokenPipeIgnored() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, m_previous == SIG_ERR ? SIG_DFL : m_previous);
#endif
}

} // namespace platform
