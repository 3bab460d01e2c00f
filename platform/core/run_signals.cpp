// The handlers only store flags and ask the run to stop: the run looks at
// its stop request between records, so the file still ends on a whole
// record with everything staged written out. How a handler is put in
// place is each system's (run_signals_posix.cpp, run_signals_windows.cpp).
#include "platform/core/run_signals.h"

#include <csignal>

#include "platform/core/run_signals_private.h"

namespace platform {

namespace {

volatile std::sig_atomic_t g_received = 0;
// The stop request of the run the object serves; set before any handler
// is installed.
std::atomic<std::int32_t>* volatile g_stop = nullptr;
volatile std::sig_atomic_t g_resized = 0;
// Which stop signals have our handler; read by the handler.
volatile std::sig_atomic_t g_caught[kStopSignalCount] = {};

extern "C" void OnStopSignal(int number) {
    if (g_received == 0)
        g_received = number;
    g_stop->store(1);
    // From here a stop signal ends the program at once.
    for (int i = 0; i < kStopSignalCount; ++i)
        if (g_caught[i])
            SetDefaultAction(kStopSignals[i].number);
}

extern "C" void OnResize(int) {
    g_resized = 1;
}

} // namespace

RunSignals::RunSignals(std::atomic<std::int32_t>& stop) {
    g_stop = &stop;
    g_received = 0;
    g_resized = 0;
    for (int i = 0; i < kStopSignalCount; ++i) {
        g_caught[i] = KeepStopSignal(i);
        if (g_caught[i])
            CatchStopSignal(i, OnStopSignal);
    }
    CatchResize(OnResize);
}

RunSignals::~RunSignals() {
    for (int i = 0; i < kStopSignalCount; ++i) {
        if (!g_caught[i])
            continue;
        g_caught[i] = 0;
        PutBackStopSignal(i);
    }
    PutBackResize();
}

StopSignal RunSignals::Received() const {
    const int number = g_received;
    for (const StopSignalNumber& stop : kStopSignals)
        if (stop.number == number)
            return stop.signal;
    return StopSignal::None;
}

bool RunSignals::TakeResize() {
    if (!g_resized)
        return false;
    g_resized = 0;
    return true;
}

} // namespace platform
