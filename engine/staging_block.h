// The staging block as a run's target names it: the sizes a run asks for
// and how the block is obtained. Apart from the staging writer so that a
// job's limits and a target's fields need no more than these, and a front
// end that names a job or a target does not see the writer's threads.
#pragma once

#include <cstddef>
#include <cstdint>

// Obtains a block of size bytes, or null; what it returns is released
// with free.
using StagingAllocator = void* (*)(std::size_t size);

// The block size asked for first, and the step it goes down by after each
// refusal.
inline constexpr std::int32_t kLargestStagingRequest = 100000000;
inline constexpr std::int32_t kStagingRequestStep = 1000000;
