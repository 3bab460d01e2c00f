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
//
// Write-behind keeps those rules with one hand-over in flight at most: a
// flush waits for the one before it, so the writer thread's writes and the
// caller's own come in call order, and a failed hand-over ends the file
// there. The chunk that caused a flush is copied because the caller's
// memory is its own again once Write returns; a chunk too large to copy is
// written on the calling thread after the wait, as without write-behind.
#include "engine/staging_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/core/crt.h"

namespace {

// Writes all of data[0..count). platform::Write may write less than asked (a file
// size limit, a device that takes a little at a time): the rest follows in
// further calls. A call that writes nothing for a nonzero count would loop
// forever, so it counts as a failure. A count of 0 still makes one call,
// because a flush of nothing is part of the writer's observable behaviour.
bool WriteAllOf(int fd, const char* data, std::int32_t count, Pace* pace) {
    if (count == 0)
        return platform::Write(fd, data, 0) >= 0;
    while (count > 0) {
        errno = 0;
        std::int32_t piece = count;
        if (pace) {
            piece = std::int32_t(std::min<std::int64_t>(count, pace->PieceBytes()));
            pace->Wait(piece);
        }
        const int written = platform::Write(fd, data, unsigned(piece));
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

} // namespace

bool StagingWriter::WriteAll(int fd, const char* data, std::int32_t count) {
    return WriteAllOf(fd, data, count, m_pace);
}

void* StagingWriter::AllocateBlock(std::size_t size) {
    return platform::AllocateLargeBlock(size);
}

StagingWriter::StagingWriter(Allocator allocator)
    : m_allocator(allocator), m_largestRequest(kLargestRequest) {}

void StagingWriter::SetLargestRequest(std::int32_t size) {
    size = size / kRequestStep * kRequestStep;
    m_largestRequest = size < kRequestStep      ? kRequestStep
                       : size > kLargestRequest ? kLargestRequest
                                                : size;
}

StagingWriter::~StagingWriter() {
    m_writer.Wait();
    ReleaseBlocks();
}

void StagingWriter::ReleaseBlocks() {
    for (int i = 0; i < m_ringSize; ++i)
        std::free(m_ring[i]);
    std::fill(std::begin(m_ring), std::end(m_ring), nullptr);
    m_ringSize = 0;
    m_current = 0;
    m_buffer = nullptr;
    std::free(m_chunk);
    m_chunk = nullptr;
    m_chunkCapacity = 0;
}

void StagingWriter::NextBlock() {
    ++m_blocksBegun;
    m_current = (m_current + 1) % m_ringSize;
    m_buffer = m_ring[m_current];
}

void StagingWriter::Written(std::int64_t n) {
    m_blocksWritten.store(n + 1, std::memory_order_release);
    if (m_watcher)
        m_watcher->OnBlockWritten();
}

int StagingWriter::SetRing(int blocks) {
    if (!m_initialized)
        SetUp();
    if (!m_buffer)
        return 0;
    blocks = std::clamp(blocks, 1, kMostBlocks);
    // New blocks go in after the block in hand, so that the one its
    // writer thread may still be writing comes round last.
    while (m_ringSize < blocks) {
        void* block = m_allocator ? m_allocator(std::size_t(m_capacity))
                                  : AllocateBlock(std::size_t(m_capacity));
        if (!block)
            break;
        for (int i = m_ringSize; i > m_current + 1; --i)
            m_ring[i] = m_ring[i - 1];
        m_ring[m_current + 1] = static_cast<char*>(block);
        ++m_ringSize;
    }
    m_ringSet = true;
    m_ringBase = ((m_current - m_blocksBegun) % m_ringSize + m_ringSize) % m_ringSize;
    return m_ringSize;
}

std::int32_t StagingWriter::Settle() {
    if (m_handOvers == 0)
        return 0;
    m_writer.Wait();
    if (const int failure = HandOverFailure()) {
        errno = failure;
        return -1;
    }
    return 0;
}

bool StagingWriter::HandOver(int fd, const char* chunk, std::int32_t count) {
    if (!m_writeBehind || m_behindFailed || count > kBehindChunk || !m_writer.Available())
        return false;
    if (m_ringSize < 2) {
        void* block = m_ringSet     ? nullptr
                      : m_allocator ? m_allocator(std::size_t(m_capacity))
                                    : AllocateBlock(std::size_t(m_capacity));
        if (!block) {
            m_behindFailed = true;
            return false;
        }
        m_ring[m_ringSize++] = static_cast<char*>(block);
    }
    if (count > m_chunkCapacity) {
        const std::int32_t size = std::max<std::int32_t>(count, 4096);
        char* copy = static_cast<char*>(std::malloc(std::size_t(size)));
        if (!copy)
            return false;
        std::free(m_chunk);
        m_chunk = copy;
        m_chunkCapacity = size;
    }
    if (count != 0)
        std::memcpy(m_chunk, chunk, std::size_t(count));
    const char* staged = m_buffer;
    const std::int32_t stagedBytes = m_pending;
    const std::int64_t number = ++m_handOvers;
    const std::int64_t block = m_blocksBegun;
    m_writer.Start([this, fd, staged, stagedBytes, count, number, block] {
        if (WriteAll(fd, staged, stagedBytes) && WriteAll(fd, m_chunk, count)) {
            m_handOversWritten.store(number, std::memory_order_release);
            Written(block);
        } else {
            m_handOverFailure.store(errno != 0 ? errno : EIO, std::memory_order_release);
        }
    });
    m_pending = 0;
    NextBlock();
    return true;
}

void StagingWriter::SetUp() {
    m_initialized = true;
    m_pending = 0;
    m_buffer = nullptr;
    for (std::int32_t size = m_largestRequest; size >= kRequestStep; size -= kRequestStep) {
        m_capacity = size;
        void* block =
            m_allocator ? m_allocator(std::size_t(size)) : AllocateBlock(std::size_t(size));
        if (block) {
            m_buffer = static_cast<char*>(block);
            m_ring[0] = m_buffer;
            m_ringSize = 1;
            m_current = 0;
            return;
        }
    }
}

std::int32_t StagingWriter::Write(int fd, const void* data, std::int32_t count) {
    if (count < 0) {
        errno = EINVAL;
        return -1;
    }
    if (!m_initialized)
        SetUp();
    const char* bytes = static_cast<const char*>(data);

    // Without a block every chunk goes straight to the file; a chunk of
    // nothing then needs no write at all.
    if (!m_buffer) {
        if (count == 0)
            return 0;
        return WriteAll(fd, bytes, count) ? count : -1;
    }

    if (std::int64_t(m_pending) + count < std::int64_t(m_capacity)) {
        if (count != 0)
            std::memcpy(m_buffer + m_pending, bytes, std::size_t(count));
        m_pending += count;
        return count;
    }

    // The chunk does not fit: out go the staged bytes (even none), then the
    // chunk from the caller's memory. When the staged bytes could not be
    // written the chunk stays out too, or the file would skip them.
    if (Settle() < 0) {
        m_pending = 0;
        return -1;
    }
    if (HandOver(fd, bytes, count))
        return count;
    const std::int32_t staged = m_pending;
    const char* block = m_buffer;
    const std::int64_t number = m_blocksBegun;
    m_pending = 0;
    NextBlock();
    if (!WriteAll(fd, block, staged) || !WriteAll(fd, bytes, count))
        return -1;
    Written(number);
    return count;
}

char* StagingWriter::Reserve(std::int32_t count) {
    if (!m_initialized)
        SetUp();
    if (!m_buffer || count < 0 || std::int64_t(m_pending) + count >= std::int64_t(m_capacity))
        return nullptr;
    return m_buffer + m_pending;
}

std::int32_t StagingWriter::Flush(int fd) {
    const std::int32_t staged = m_pending;
    m_pending = 0;
    if (Settle() < 0)
        return -1;
    if (m_buffer && staged != 0 && !WriteAll(fd, m_buffer, staged))
        return -1;
    return 0;
}

std::int32_t StagingWriter::Close(int fd, bool sync) {
    std::int32_t result = 0;
    int failure = 0;
    // A failed hand-over ends the file where it failed: what is staged
    // after it is not written.
    if (Settle() < 0) {
        result = -1;
        failure = errno;
    } else if (m_buffer && m_pending != 0 && !WriteAll(fd, m_buffer, m_pending)) {
        result = -1;
        failure = errno;
    }
    // A file that did not reach the device is no success for a caller
    // that asked for it to.
    m_syncFailed = false;
    if (sync && result == 0 && platform::Commit(fd) < 0) {
        result = -1;
        failure = errno;
        m_syncFailed = true;
    }
    // Some file systems (network ones, say) report a failed write only
    // here: a file that did not take its last bytes is no success.
    if (platform::Close(fd) < 0 && result == 0) {
        result = -1;
        failure = errno;
    }
    m_initialized = false;
    m_pending = 0;
    ReleaseBlocks();
    m_ringSet = false;
    m_ringBase = 0;
    m_blocksBegun = 0;
    m_blocksWritten.store(0, std::memory_order_relaxed);
    m_behindFailed = false;
    m_handOvers = 0;
    m_handOversWritten.store(0, std::memory_order_relaxed);
    m_handOverFailure.store(0, std::memory_order_relaxed);
    if (result < 0)
        errno = failure;
    return result;
}
