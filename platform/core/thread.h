// Starting a worker thread, the one way the program starts a thread that
// nothing waits for: it runs detached and ends on its own, so the result
// only tells whether the thread was started.
#pragma once

#include <cstdint>

namespace platform {

// A worker's routine: its one argument, and a result nothing reads.
using WorkerRoutine = std::uint32_t (*)(void* param);

// Starts routine(param) on a new detached thread (CreateThread on Windows,
// whose handle is closed at once). False when no thread could be started;
// routine then does not run.
[[nodiscard]] bool StartWorker(WorkerRoutine routine, void* param);

// While one lives, a thread's sleeps end within a millisecond or so of
// their time: Windows otherwise rounds them up to its timer's tick of
// 15.6 ms, too coarse for output paced in pieces of a few milliseconds
// (timeBeginPeriod there); elsewhere sleeps are that fine already.
class FineSleeps {
public:
    FineSleeps();
    ~FineSleeps();
    FineSleeps(const FineSleeps&) = delete;
    FineSleeps& operator=(const FineSleeps&) = delete;

private:
    bool m_held = false;
};

} // namespace platform
