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
bool StartWorker(WorkerRoutine routine, void* param);

} // namespace platform
