// Making the records of a run of one fixed mode on every making thread,
// ahead of the writer, without a thread ever drawing a number it does not
// use.
//
// The records from the first block on are laid out in stretches of equal
// length, and making thread t of N makes stretches t, t + N, t + 2N ...
// with a generator of its own: at the end of a stretch it moves past the
// N - 1 stretches of the others by one jump whose polynomial is computed
// once per run, so the work of N threads is that of one plus a jump per
// stretch (a stretch is long against a jump: ChooseLayout).
//
// A stretch is placed in the file, not in a block: the threads make their
// records straight into the staging blocks where the record loop will
// stage them, into as many blocks ahead of the loop as N stretches need
// (the writer's ring, SetRing), so that every thread has work while the
// writer thread writes the blocks before. Where a record lies follows
// from the writer's rule alone (a chunk is staged when it ends before the
// block does), so the plan of every block is worked out ahead: its first
// record, how many whole records it holds, the bytes of the record begun
// in the block before that come first, and the record it ends in, which
// the loop hands to the writer chunk by chunk as it would have drawn it
// (made ahead into a buffer of its own). A thread makes into a block once
// the block whose memory it takes has been written.
//
// The bytes, the write calls and the progress steps are those of making
// the records one after another on the loop's thread: the loop still
// stages block by block and waits for a block to be made before it hands
// over its records. A stop ends the threads at their next piece.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <vector>

#include "engine/char_mode.h"
#include "engine/helper_thread.h"
#include "engine/mt19937_64.h"
#include "engine/mt64_jump.h"
#include "engine/record_making.h"
#include "engine/staging_writer.h"

// What the stretches cost beside the making, in bytes of making: a jump
// about what making 0.25 MB does (0.07 ms on AVX-512, 0.2 ms on the
// portable path, whose making is slower too), and a block of the ring
// beyond the two a run has anyway about a third of making its bytes, since
// the system clears every fresh page before the first fill.
inline constexpr std::int64_t kJumpCostBytes = 256 << 10;
inline constexpr std::int64_t kFreshBlockCostDivisor = 3;
// The shortest and the longest stretch the engine chooses: at 4 MB a
// jump is some 6 % of the making.
inline constexpr std::int64_t kLeastStretchBytes = 4 << 20;
inline constexpr std::int64_t kMostStretchBytes = 64 << 20;

// The most the writer's ring grows by for each making thread, beyond the
// block in hand and the one being written.
inline constexpr std::int64_t kRingBytesPerThread = 64 << 20;

// The records of a stretch, the blocks of the ring and the making threads.
struct StretchLayout {
    std::int64_t stretch;
    std::int64_t ring;
    int makers;
};

// The layout for threads making threads and left records of recordBytes
// bytes and draws draws each, in blocks of capacity bytes. The ring holds
// the block in hand, the one being written and as many blocks besides as
// threads + 1 stretches need (the first thread is back for its next
// stretch while the last makes its own), within kRingBytesPerThread a
// thread and no more than the run has blocks; of those rings, the one
// that keeps every thread busy and whose jumps and fresh blocks cost the
// least (the cheapest of all when none keeps them busy), with the longest
// stretches it holds (within kLeastStretchBytes and kMostStretchBytes) and
// no more threads than it keeps busy. stretchBytes (a test seam; 0: that choice) sets the stretch
// instead, and the ring is then the one it needs. A stretch is a whole
// number of the generator's 312-word blocks, so that one jump fits every
// thread at every stretch.
StretchLayout ChooseLayout(int threads, std::int64_t stretchBytes, std::int64_t recordBytes,
                           std::int64_t draws, std::int64_t capacity, std::int64_t left);

// The longest record made ahead: a record the loop hands over chunk by
// chunk is made into a buffer of its own for each block of the ring.
inline constexpr std::int64_t kLongestRecordAhead = 1 << 20;

// Where a block's records lie, as the record loop stages them.
struct BlockPlan {
    std::int64_t first = 0; // its first whole record (counted as the run's drawn records)
    std::int64_t count = 0; // the whole records staged in it
    std::int64_t start = 0; // bytes staged before them: the end of a record begun before
    bool straddles = false; // the record after them begins in it and ends in the next
};

class StretchMaker final : private StagingWriter::Watcher {
public:
    // threads: the making threads (1: the run makes its records itself);
    // stretchBytes: the bytes of a stretch, 0 for the engine's choice.
    StretchMaker(int threads, std::int64_t stretchBytes)
        : m_threads(threads), m_stretchBytes(stretchBytes > 0 ? stretchBytes : 0) {}
    // Ends the threads (at their next piece) and waits for them.
    ~StretchMaker();
    StretchMaker(const StretchMaker&) = delete;
    StretchMaker& operator=(const StretchMaker&) = delete;

    // Whether Start has been called, and whether the threads make the
    // records since.
    bool Tried() const { return m_tried; }
    bool Active() const { return m_active; }

    // Called once, at the first block in which the loop makes records of
    // mode: first is the number of records drawn for before it (where
    // generator stands), count how many whole records the block in hand
    // takes from there, left how many the run has still to make from first
    // on. Sets the threads going and returns true; false when the records
    // are better made on the loop's thread (too few, too long, no draws,
    // or no threads or memory to be had), with nothing started.
    template <class Records>
    bool Start(const Records& records, CharMode mode, StagingWriter& writer,
               const Mt19937_64& generator, std::int64_t first, std::int64_t count,
               std::int64_t left);

    // Waits until the next block in turn (from the one Start was called
    // in) has been made, with the record it ends in, and gives its plan.
    BlockPlan TakeBlock();
    // The record the block TakeBlock gave last ends in, made.
    const char* Straddler() const { return StraddlerOf(m_taken - 1); }

private:
    struct Helper {
        HelperThread thread;
        Mt19937_64 generator;
        alignas(64) char scratch[kScratchBytes + 16];
    };
    // A block as the threads see it: its plan and how many of its records
    // (the one it ends in among them) have been made.
    struct Block {
        BlockPlan plan;
        std::int64_t made = 0;
        std::int64_t Records() const { return plan.count + (plan.straddles ? 1 : 0); }
    };

    void OnBlockWritten() override;

    // Where the record block k ends in is made: one place for each block
    // planned, so that one is not made again before the loop has handed
    // it over whole (block k + size is admitted once block k + 1 has
    // been written, which the loop flushes after it is done with block k).
    char* StraddlerOf(std::int64_t k) const {
        return m_straddlers.get() + std::size_t(k) % m_blocks.size() * std::size_t(m_recordBytes);
    }

    // Whether block k (from Start's) may be made into: the block whose
    // memory it takes has been written. Under m_mutex.
    bool Admitted(std::int64_t k) const {
        return m_firstBlock + k < m_writer->BlocksWritten() + m_ringBlocks;
    }
    // Block k, planned from the blocks before it when it is not yet;
    // only for an admitted block. Under m_mutex.
    template <class Records> Block& Planned(const Records& records, std::int64_t k);

    // Thread t's stretches.
    template <class Records> void Work(const Records& records, CharMode mode, int t);

    int m_threads;
    std::int64_t m_stretchBytes;
    bool m_tried = false;
    bool m_active = false;

    StagingWriter* m_writer = nullptr;
    std::int64_t m_capacity = 0;    // of a block
    std::int64_t m_recordBytes = 0; // of a record
    std::int64_t m_ringBlocks = 0;  // blocks of the writer's ring
    std::int64_t m_firstBlock = 0;  // the writer's number of block 0
    std::int64_t m_origin = 0;      // the first record of stretch 0
    std::int64_t m_end = 0;         // after the run's last record
    std::int64_t m_stretch = 0;     // records per stretch
    int m_makers = 0;
    Mt64Jump m_pass; // past the stretches of the other threads, once m_passReady
    std::vector<std::unique_ptr<Helper>> m_helpers;
    std::unique_ptr<char[]> m_straddlers; // a record's room for each block planned

    std::mutex m_mutex;
    std::condition_variable m_window; // a block written, or the end: for the threads
    std::condition_variable m_made;   // a block made: for the loop
    std::vector<Block> m_blocks;      // block k at k % size
    std::int64_t m_planned = 0;       // blocks planned
    std::int64_t m_taken = 0;         // blocks taken by the loop
    bool m_passReady = false;
    bool m_quit = false;
};

template <class Records>
bool StretchMaker::Start(const Records& records, CharMode mode, StagingWriter& writer,
                         const Mt19937_64& generator, std::int64_t first, std::int64_t count,
                         std::int64_t left) {
    m_tried = true;
    const std::int64_t recordBytes = records.RecordBytes();
    const std::int64_t draws = records.DrawsPerRecord();
    const std::int64_t capacity = writer.Capacity();
    if (m_threads < 2 || draws <= 0 || recordBytes <= 0 || recordBytes > kLongestRecordAhead ||
        recordBytes * 4 > capacity || count < 1 || left < count)
        return false;
    const StretchLayout layout =
        ChooseLayout(m_threads, m_stretchBytes, recordBytes, draws, capacity, left);
    const std::int64_t stretch = layout.stretch;
    const std::int64_t ring = layout.ring;
    const int wanted = layout.makers;
    if (wanted < 2)
        return false;
    const std::int64_t start = capacity - writer.Room();

    const int helpers = int(AddHelpers(m_helpers, std::size_t(wanted)));
    if (helpers < 2)
        return false;
    try {
        m_blocks.assign(std::size_t(ring) + 1, Block{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_straddlers.reset(new (std::nothrow) char[std::size_t((ring + 1) * recordBytes)]);
    if (!m_straddlers)
        return false;
    const int blocks = writer.SetRing(int(ring));
    if (blocks < 2)
        return false;

    m_writer = &writer;
    m_capacity = capacity;
    m_recordBytes = recordBytes;
    m_ringBlocks = blocks;
    m_firstBlock = writer.BlockInHand();
    m_origin = first;
    m_end = first + left;
    m_stretch = stretch;
    m_makers = helpers;
    m_blocks[0].plan = BlockPlan{first, count, start, count < left};
    m_planned = 1;
    writer.SetWatcher(this);
    m_active = true;

    // Each thread's first stretch from the one before it, a jump each, and
    // every thread off as soon as its generator stands there; the jump past
    // the others' stretches is needed only at the end of a first stretch.
    const std::uint64_t stretchBlocks =
        std::uint64_t(stretch) * std::uint64_t(draws) / kMt64StateWords;
    Mt19937_64 at = generator;
    Mt64Jump next;
    for (int t = 0; t < m_makers; ++t) {
        if (t == 1)
            next.Set(stretchBlocks);
        if (t > 0)
            at.Jump(next);
        Helper* const h = m_helpers[std::size_t(t)].get();
        h->generator = at;
        StretchMaker* const self = this;
        const Records* made = &records;
        h->thread.Start([self, made, mode, t] { self->Work(*made, mode, t); });
    }
    if (m_makers == 2)
        m_pass = next;
    else
        m_pass.Set(stretchBlocks * std::uint64_t(m_makers - 1));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_passReady = true;
    }
    m_window.notify_all();
    return true;
}

template <class Records>
StretchMaker::Block& StretchMaker::Planned(const Records& records, std::int64_t k) {
    const std::size_t size = m_blocks.size();
    for (; m_planned <= k; ++m_planned) {
        // The block after one that ends in a record: the rest of that
        // record first, then the whole records that fit.
        const BlockPlan& before = m_blocks[std::size_t(m_planned - 1) % size].plan;
        const std::int64_t room = m_capacity - before.start - before.count * m_recordBytes;
        const StraddlerCut cut = records.CutAt(room);
        BlockPlan plan;
        plan.first = before.first + before.count + 1;
        plan.start = m_recordBytes - cut.before - cut.alone;
        const std::int64_t left = m_end - plan.first;
        plan.count = std::min(left, (m_capacity - plan.start - 1) / m_recordBytes);
        plan.straddles = plan.count < left;
        m_blocks[std::size_t(m_planned) % size] = Block{plan, 0};
    }
    return m_blocks[std::size_t(k) % size];
}

template <class Records> void StretchMaker::Work(const Records& records, CharMode mode, int t) {
    // Pieces of about 4 MB, so that a stop ends the thread soon.
    const std::int64_t piece = std::max<std::int64_t>(1, (4 << 20) / m_recordBytes);
    Helper& helper = *m_helpers[std::size_t(t)];
    const Maker maker{&helper.generator, helper.scratch};
    std::int64_t k = 0; // the block of the record in hand
    for (std::int64_t s = t;; s += m_makers) {
        std::int64_t r = m_origin + s * m_stretch;
        if (r >= m_end)
            return;
        if (s != t) {
            if (s < t + 2 * m_makers) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_window.wait(lock, [this] { return m_passReady || m_quit; });
                if (m_quit)
                    return;
            }
            helper.generator.Jump(m_pass);
        }
        const std::int64_t stretchEnd = std::min(m_end, r + m_stretch);
        while (r < stretchEnd) {
            BlockPlan plan;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                for (;;) {
                    if (m_quit)
                        return;
                    // The blocks the loop has taken are made whole, and
                    // their places may hold later blocks' plans already,
                    // also while this thread waited.
                    k = std::max(k, m_taken);
                    if (!Admitted(k)) {
                        m_window.wait(lock);
                        continue;
                    }
                    const Block& block = Planned(records, k);
                    if (r < block.plan.first + block.Records()) {
                        plan = block.plan;
                        break;
                    }
                    ++k;
                }
            }
            // The block's memory and plan stay until the loop has taken
            // the block, which waits for these records.
            const bool straddler = r == plan.first + plan.count;
            const std::int64_t n =
                straddler ? 1 : std::min(stretchEnd, plan.first + plan.count) - r;
            char* const at = straddler ? StraddlerOf(k)
                                       : m_writer->BlockMemory(m_firstBlock + k) + plan.start +
                                             (r - plan.first) * m_recordBytes;
            for (std::int64_t done = 0; done < n;) {
                const std::int64_t now = std::min(piece, n - done);
                records.Make(maker, at + done * m_recordBytes, now, mode);
                done += now;
                if (done < n) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (m_quit)
                        return;
                }
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                Block& block = m_blocks[std::size_t(k) % m_blocks.size()];
                block.made += n;
                if (block.made == block.Records())
                    m_made.notify_all();
            }
            r += n;
        }
    }
}
