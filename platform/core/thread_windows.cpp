// The worker is the system's own thread, as a dialog of this shape starts
// it; its routine's signature is the system's, so the worker's routine and
// argument travel to it in a small record of their own.
#include "platform/core/thread.h"

#include <new>

#include "platform/core/windows_api.h"
// After windows.h, which it needs: timeBeginPeriod. It still spells its
// pointers with the 16-bit words that windows_api.h takes back.
#define far
#define near
#include <mmsystem.h>
#undef far
#undef near

namespace platform {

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

FineSleeps::FineSleeps() : m_held(timeBeginPeriod(1) == TIMERR_NOERROR) {}

FineSleeps::~FineSleeps() {
    if (m_held)
        timeEndPeriod(1);
}

} // namespace platform
