// The affinity, not the machine's core count: a run started under taskset
// or in a container limited to two cores must not start sixteen threads
// that then take turns on two.
#include "platform/core/cores.h"

#include <thread>

#ifdef _WIN32
#include "platform/core/windows_api.h"
#elif defined(__linux__)
#include <sched.h>
#endif

namespace platform {

int UsableCores() {
    int cores = 0;
#ifdef _WIN32
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process != 0; process &= process - 1)
            ++cores;
#elif defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = CPU_COUNT(&set);
#endif
    if (cores < 1)
        cores = int(std::thread::hardware_concurrency());
    return cores < 1 ? 1 : cores;
}

} // namespace platform
