// The staging writer turns a run's millions of small chunks into a few
// large writes. Its shape follows from three wishes: a chunk reaches the
// file whole and in call order (copied whole into the block, or written
// whole by a write of its own, never split), the block is sized down step
// by step when memory is short rather than giving up, and a failure stops
// the file growing at once so that it never holds a hole or a chunk out
// of order.
//
// The sum of the staged bytes and a chunk is formed in 64 bits: with a
// chunk near the 32-bit limit it would not fit in 32.
#include "engine/staged_writer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/core/crt.h"

StagingBufferRecord StagingBuffer;

namespace {

constexpr std::int32_t kLargestRequest = 100000000;
constexpr std::int32_t kRequestStep = 1000000;

StagingAllocator g_allocator = nullptr;

// Writes all of data[0..count). _write may write less than asked (a file
// size limit, a device that takes a little at a time): the rest follows in
// further calls. A call that writes nothing for a nonzero count would loop
// forever, so it counts as a failure. A count of 0 still makes one call,
// because a flush of nothing is part of the writer's observable behaviour.
bool WriteAll(int fd, const char* data, std::int32_t count) {
    if (count == 0)
        return _write(fd, data, 0) >= 0;
    while (count > 0) {
        errno = 0;
        const int written = _write(fd, data, unsigned(count));
        if (written < 0)
            return false;
        if (written == 0) {
            if (errno == 0)
                errno = EIO;
            return false;
        }
        data += written;
        count -= written;
    }
    return true;
}

void SetUp() {
    StagingBuffer.initialized = 1;
    StagingBuffer.pending = 0;
    StagingBuffer.buffer = nullptr;
    for (std::int32_t size = kLargestRequest; size >= kRequestStep; size -= kRequestStep) {
        StagingBuffer.capacity = size;
        void* block = g_allocator ? g_allocator(std::size_t(size)) : std::malloc(std::size_t(size));
        if (block) {
            StagingBuffer.buffer = static_cast<char*>(block);
            return;
        }
    }
}

} // namespace

std::int32_t StagedWrite(int fd, const void* data, std::int32_t count) {
    if (count < 0) {
        errno = EINVAL;
        return -1;
    }
    if (!StagingBuffer.initialized)
        SetUp();
    const char* bytes = static_cast<const char*>(data);
    StagingBufferRecord& s = StagingBuffer;

    // Without a block every chunk goes straight to the file; a chunk of
    // nothing then needs no write at all.
    if (!s.buffer) {
        if (count == 0)
            return 0;
        return WriteAll(fd, bytes, count) ? count : -1;
    }

    if (std::int64_t(s.pending) + count < std::int64_t(s.capacity)) {
        if (count != 0)
            std::memcpy(s.buffer + s.pending, bytes, std::size_t(count));
        s.pending += count;
        return count;
    }

    // The chunk does not fit: out go the staged bytes (even none), then the
    // chunk from the caller's memory. When the staged bytes could not be
    // written the chunk stays out too, or the file would skip them.
    const std::int32_t staged = s.pending;
    s.pending = 0;
    if (!WriteAll(fd, s.buffer, staged))
        return -1;
    return WriteAll(fd, bytes, count) ? count : -1;
}

std::int32_t StagedClose(int fd) {
    StagingBufferRecord& s = StagingBuffer;
    std::int32_t result = 0;
    int failure = 0;
    if (s.buffer && s.pending != 0 && !WriteAll(fd, s.buffer, s.pending)) {
        result = -1;
        failure = errno;
    }
    _close(fd);
    s.initialized = 0;
    s.pending = 0;
    std::free(s.buffer);
    s.buffer = nullptr;
    if (result < 0)
        errno = failure;
    return result;
}

void SetStagingAllocatorForTesting(StagingAllocator allocator) {
    g_allocator = allocator;
}
