// The staging writer: gathers the many small chunks of a run in one large
// block and hands them to the file in few large writes.
#pragma once

#include <cstddef>
#include <cstdint>

struct StagingBufferRecord {
    std::int32_t initialized = 0; // 1 once set up for the current run
    char* buffer = nullptr;       // the block, or null
    std::int32_t capacity = 0;    // size of the last block requested
    std::int32_t pending = 0;     // staged bytes not yet written
};

// The process-wide writer state, used by one run at a time.
extern StagingBufferRecord StagingBuffer;

// Stages count (>= 0) bytes, or writes them when they do not fit (first
// the staged bytes, even none, then the chunk itself). Returns count, or
// -1 when a write failed (errno tells why; a negative count gives EINVAL).
// When the staged bytes could not be written the chunk is not written
// either; either way nothing stays staged after a failure. With no block
// at all (no memory at any size) every chunk is written directly.
std::int32_t StagedWrite(int fd, const void* data, std::int32_t count);

// Writes what is staged, closes fd and releases the block. Returns 0, or
// -1 when the final write failed (errno tells why). fd is closed either way.
std::int32_t StagedClose(int fd);

// Test seam: the allocator the writer obtains its block with (null
// restores malloc). What it returns is released with free.
using StagingAllocator = void* (*)(std::size_t size);
void SetStagingAllocatorForTesting(StagingAllocator allocator);
