// On Windows the worker is the system's own thread, as a dialog of this
// shape starts it; its routine's signature is the system's, so the
// worker's routine and argument travel to it in a small record of their
// own. Elsewhere std::thread, detached.
#include "platform/core/thread.h"

#include <new>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include "platform/core/windows_api.h"
// After windows.h, which it needs: timeBeginPeriod. It still spells its
// pointers with the 16-bit words that windows_api.h takes back.
#define far
#define near
#include <mmsystem.h>
#undef far
#undef near
#endif

namespace platform {

#ifdef _WIN32

namespace {

struct WorkerStart {
    WorkerRoutine routine;
    void* param;
};

DWORD WINAPI RunWorker(LPVOID start) {
    const WorkerStart what = *static_cast<WorkerStart*>(start);
    delete static_cast<WorkerStart*>(start);
    return DWORD(what.routine(what.param));
}

} // namespace

bool StartWorker(WorkerRoutine routine, void* param) {
    if (!routine)
        return false;
    auto* start = new (std::nothrow) WorkerStart{routine, param};
    if (!start)
        return false;
    const HANDLE thread = CreateThread(nullptr, 0, RunWorker, start, 0, nullptr);
    if (!thread) {
        delete start;
        return false;
    }
    CloseHandle(thread);
    return true;
}

#else

bool StartWorker(WorkerRoutine routine, void* param) {
    if (!routine)
        return false;
    try {
        std::thread(routine, param).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

#endif

#ifdef _WIN32
FineSleeps::FineSleeps() : m_held(timeBeginPeriod(1) == TIMERR_NOERROR) {}
FineSleeps::~FineSleeps() {
    if (m_held)
        timeEndPeriod(1);
}
#else
FineSleeps::FineSleeps() = default;
FineSleeps::~FineSleeps() = default;
#endif

} // namespace platform
