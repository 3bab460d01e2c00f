// How many processor cores this process may run on.
#pragma once

namespace platform {

// The cores the process's affinity lets it run on (sched_getaffinity on
// Linux, the process affinity mask on Windows), so that a process held to
// a few cores by taskset, a container or a job object counts those; the
// cores the system reports when the affinity cannot be read. At least 1.
int UsableCores();

} // namespace platform
