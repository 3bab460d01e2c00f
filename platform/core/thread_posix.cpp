// The worker is a std::thread, detached. Sleeps are fine enough already:
// FineSleeps has nothing to hold.
#include "platform/core/thread.h"

#include <system_error>
#include <thread>

namespace platform {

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

FineSleeps::FineSleeps() = default;
FineSleeps::~FineSleeps() = default;

} // namespace platform
