// The staging writer: gathers the many small chunks of a run in one large
// block and hands them to the file in few large writes. A run may also make
// its bytes in the block itself (Reserve, Advance) wherever Write would
// have staged them, which saves copying them there. With write-behind a
// flush in the middle of a run hands the full block to a writer thread and
// staging goes on in a second block, so that making the next bytes and
// writing the last ones overlap; the write calls stay the same. A run that
// makes its bytes ahead of the staging point may have the writer take its
// blocks in turn from a ring of more blocks (SetRing), and make into the
// blocks that come next while the writer thread writes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/helper_thread.h"
#include "engine/pace.h"
#include "engine/staging_block.h"

class StagingWriter {
public:
    // Obtains a block of size bytes, or null; what it returns is released
    // with free.
    using Allocator = StagingAllocator;

    // The block size asked for first, and the step it goes down by after
    // each refusal.
    static constexpr std::int32_t kLargestRequest = kLargestStagingRequest;
    static constexpr std::int32_t kRequestStep = kStagingRequestStep;

    // The default allocator: malloc, except that where the system has
    // large pages the block starts on a 2 MiB boundary and is marked for
    // them, so that filling it takes a few hundred page faults rather
    // than tens of thousands.
    static void* AllocateBlock(std::size_t size);

    // Idle: no block. A null allocator means AllocateBlock.
    explicit StagingWriter(Allocator allocator = nullptr);
    ~StagingWriter();
    StagingWriter(const StagingWriter&) = delete;
    StagingWriter& operator=(const StagingWriter&) = delete;

    // Stages count (>= 0) bytes, or writes them when they do not fit
    // (first the staged bytes, even none, then the chunk itself). The first
    // call after construction or Close sets up a block, asking for
    // 100,000,000 bytes and 1,000,000 fewer after each refusal. Returns
    // count, or -1 when a write failed (errno tells why; a negative count
    // gives EINVAL). When the staged bytes could not be written the chunk
    // is not written either; either way nothing stays staged after a
    // failure. With no block at all every chunk is written directly.
    [[nodiscard]] std::int32_t Write(int fd, const void* data, std::int32_t count);

    // Writes what is staged, so that the file holds every byte handed
    // over; the block stays. Returns 0, or -1 when the write failed (errno
    // tells why); either way nothing stays staged. A Close after it makes
    // no further write.
    [[nodiscard]] std::int32_t Flush(int fd);

    // Writes what is staged, closes fd and releases the block; with sync,
    // makes the file's data reach the device (platform::Commit) between the final
    // write and the close. Returns 0, or -1 when the final write, the sync
    // or the close failed (errno tells why, the first failure's). fd is
    // closed either way, and the writer is idle again.
    [[nodiscard]] std::int32_t Close(int fd, bool sync = false);
    // Whether the last Close failed at the sync: the bytes were written and
    // the system could not make them reach the device (a device that takes
    // no sync, such as Windows' NUL, refuses it).
    bool SyncFailed() const { return m_syncFailed; }

    // Where the next count bytes would go if Write were called with them
    // now and would stage them (pending + count < capacity), or null when
    // Write would flush instead or there is no block. Sets up the block
    // first, as Write does, if this run has none yet. The caller may put
    // the bytes there and then call Advance(count); the result is then
    // exactly that of Write(fd, bytes, count). It may also write beyond
    // count as far as the end of the block (see Room); those bytes are
    // not staged.
    char* Reserve(std::int32_t count);
    // Bytes from the staging point to the end of the block (0 with no
    // block): Reserve(count) succeeds for every count < Room().
    std::int64_t Room() const { return m_buffer ? std::int64_t(m_capacity) - m_pending : 0; }
    // Stages count bytes already put at the pointer Reserve gave.
    void Advance(std::int32_t count) { m_pending += count; }

    // Write-behind, from the next set-up on (off by default). A Write that
    // flushes then waits for the hand-over before it (if any), and, when
    // that was written whole and the chunk is at most kBehindChunk bytes,
    // hands the staged bytes and a copy of the chunk to a writer thread,
    // which makes exactly the two writes Write would have made, and goes on
    // staging in a second block of the same size (obtained at the first
    // such flush; without it, or for a larger chunk, the flush is made on
    // the calling thread as usual). A failure of a hand-over's writes is
    // told by the next call that writes (Write that flushes, Flush, Close),
    // which writes nothing more and returns -1 with its errno; nothing
    // after a failed write reaches the file.
    void SetWriteBehind(bool on) { m_writeBehind = on; }
    static constexpr std::int32_t kBehindChunk = 1 << 20;

    // Hand-overs to the writer thread started in this run, and how many of
    // them have been written whole so far (read without waiting).
    std::int64_t HandOvers() const { return m_handOvers; }
    std::int64_t HandOversWritten() const {
        return m_handOversWritten.load(std::memory_order_acquire);
    }
    // Whether the writer thread is still at a hand-over's writes (read
    // without waiting).
    bool WritingBehind() const {
        return HandOversWritten() < m_handOvers && HandOverFailure() == 0;
    }
    // The errno of a failed hand-over once its writes have ended; 0 while
    // none has failed (read without waiting).
    int HandOverFailure() const { return m_handOverFailure.load(std::memory_order_acquire); }
    // Waits until the hand-over in hand, if any, has been written. 0, or
    // -1 with errno when a hand-over failed.
    [[nodiscard]] std::int32_t Settle();

    // The first block size asked for at later set-ups, stepped down from
    // there as usual: a whole number of millions from 1,000,000 to
    // 100,000,000 (the default), clamped to that range. A reader at the
    // other end of a pipe gets its first bytes after one block is made,
    // so a program writing to one may want a small block.
    void SetLargestRequest(std::int32_t size);

    // Every write from now on, on either thread, in pieces of at most
    // pace->PieceBytes(), each after pace->Wait; null: whole writes at
    // once. The pace must outlive the writer's writes.
    void SetPace(Pace* pace) { m_pace = pace; }

    // Used from the next block set-up on (null: AllocateBlock).
    void SetAllocator(Allocator allocator) { m_allocator = allocator; }

    // The blocks of a run are numbered from 0 in the order they are staged:
    // block n is the one staged in after n flushes that write a whole block
    // (a Write that does not fit; Flush and Close end the run's staging).
    //
    // The most blocks a ring holds.
    static constexpr int kMostBlocks = 64;
    // Makes the writer take its blocks in turn from a ring of blocks
    // blocks (at most kMostBlocks) of the block's size, setting up the
    // block first as Write does if this run has none: block n is staged in
    // at BlockMemory(n) from then on, each block's memory is that of the
    // block blocks before it, and the ring no longer grows on its own.
    // Returns the blocks the ring holds (fewer than asked when memory is
    // short; 0 without a block). Without it the writer has its block and,
    // with write-behind, a second one. Until Close.
    int SetRing(int blocks);
    // Where block n is staged, for a ring that SetRing set: the same memory
    // for blocks n and n + ring size. Its bytes may be made there once
    // block n - ring size has been written (n < BlocksWritten() + ring
    // size); may be called from any thread.
    char* BlockMemory(std::int64_t n) const {
        return m_ring[std::size_t((m_ringBase + n) % m_ringSize)];
    }
    // The number of the block being staged in.
    std::int64_t BlockInHand() const { return m_blocksBegun; }
    // Blocks written whole so far in this run, with what followed each in
    // the same flush (read without waiting).
    std::int64_t BlocksWritten() const { return m_blocksWritten.load(std::memory_order_acquire); }
    // Told, on the thread that wrote it, each time a block has been
    // written whole.
    class Watcher {
    public:
        virtual void OnBlockWritten() = 0;

    protected:
        ~Watcher() = default;
    };
    // Until set again (null: nobody); only while no hand-over is in hand.
    void SetWatcher(Watcher* watcher) { m_watcher = watcher; }

    // The size of the last block asked for; kept after Close.
    std::int32_t Capacity() const { return m_capacity; }

private:
    // A test's look at the set-up of the block, which no caller needs.
    friend struct StagingWriterProbe;

    void SetUp();
    // Hands the staged bytes and chunk to the writer thread; false (nothing
    // done) when write-behind cannot take them.
    bool HandOver(int fd, const char* chunk, std::int32_t count);
    // Moves staging on to the next block of the ring.
    void NextBlock();
    // Block n has been written whole.
    void Written(std::int64_t n);
    void ReleaseBlocks();

    // Writes all of data[0..count), paced when a pace is set.
    bool WriteAll(int fd, const char* data, std::int32_t count);

    Allocator m_allocator;
    Pace* m_pace = nullptr;
    std::int32_t m_largestRequest;
    bool m_initialized = false; // set up for the current run
    char* m_buffer = nullptr;   // the block, or null
    std::int32_t m_capacity = 0;
    std::int32_t m_pending = 0;

    // The blocks staged in turn: m_buffer is m_ring[m_current]. One block,
    // or with write-behind two; a run's ring (SetRing) holds more.
    char* m_ring[kMostBlocks] = {};
    int m_ringSize = 0;
    int m_current = 0;
    bool m_ringSet = false;         // by SetRing: it grows no more
    std::int64_t m_ringBase = 0;    // m_ring[(m_ringBase + n) % m_ringSize] stages block n
    std::int64_t m_blocksBegun = 0; // the number of the block in hand
    std::atomic<std::int64_t> m_blocksWritten{0};
    Watcher* m_watcher = nullptr;

    // Write-behind: the copy of the chunk that follows the block being
    // written, the writer thread and what it reports.
    bool m_writeBehind = false;
    bool m_behindFailed = false; // no second block this run: flushes are made here
    bool m_syncFailed = false;
    char* m_chunk = nullptr;
    std::int32_t m_chunkCapacity = 0;
    std::int64_t m_handOvers = 0;
    std::atomic<std::int64_t> m_handOversWritten{0};
    std::atomic<int> m_handOverFailure{0};
    HelperThread m_writer;
};
