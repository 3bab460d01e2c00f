// Making a group of whole records on several cores, in one of two ways.
//
// A run of one fixed mode (MakeAhead) lays its records out in stretches of
// equal length, and making thread t of N makes stretches t, t + N, t + 2N
// ... with a generator of its own. When a thread ends a stretch it moves
// its generator on past the N - 1 stretches the others make by one jump
// whose polynomial is computed once per run, so no thread ever draws a
// number it does not use: the work of N threads is that of one plus a
// jump per stretch. Such a run makes a whole block at a time, however
// many progress steps it holds, and every thread keeps its place from one
// block to the next, so that a stretch may run across blocks.
//
// A run whose modes come from a source, one record at a time (Make),
// cannot make ahead of its progress step: a group then is what lies
// between two steps, and it is cut at record boundaries into one part per
// thread, each helper moving a copy of the run's generator on past the
// parts before its own. Such a part is smaller than a jump is worth (a
// step of a 256 MB job is 2.5 MB), and regenerating the draws before it
// costs less than a jump there; the cuts follow how long each thread took
// last time, so that all of them end together.
//
// Either way the generator ends where making the records one after
// another would have left it, so the bytes depend neither on where the
// stretches or cuts fall nor on how many threads make them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/char_mode.h"
#include "engine/helper_thread.h"
#include "engine/mt19937_64.h"
#include "engine/mt64_jump.h"
#include "engine/record_making.h"
#include "engine/run.h"

// Groups of records smaller than this are made on one thread: below it the
// hand-over would cost more than the other cores save.
inline constexpr std::int64_t kSplitBytes = 1 << 20;

// The least bytes of a stretch: a jump costs about what making 0.7 MB
// does (0.3 ms), so a stretch of 24 MB or more keeps the jumps near 3 % of
// the work, while a block of 100 MB still gives 4 threads a stretch each.
inline constexpr std::int64_t kLeastStretchBytes = 24 << 20;

class GroupMaker {
public:
    // threads: the making threads, this one among them (1 makes every
    // record on the calling thread); the helpers start at the first group
    // that needs them, as many as can be (fewer when the system has no
    // more threads or memory for them).
    // leastStretchBytes: the least bytes of a stretch, 0 for
    // kLeastStretchBytes.
    explicit GroupMaker(int threads, std::int64_t leastStretchBytes = 0)
        : m_threads(threads < 1                    ? 1
                    : threads > kMostMakingThreads ? kMostMakingThreads
                                                   : threads),
          m_leastStretchBytes(leastStretchBytes > 0 ? leastStretchBytes : kLeastStretchBytes) {}
    ~GroupMaker();
    GroupMaker(const GroupMaker&) = delete;
    GroupMaker& operator=(const GroupMaker&) = delete;

    // The making threads a group may have, this one among them.
    int Threads() const { return m_threads; }

    // Makes count whole records of one mode at at, through
    // records.Make(maker, at, count, mode) (Records: TextRecords or
    // CsvRecords), on at most threads threads (at most Threads()), and
    // leaves generator where making them one after another would. The
    // mode and stop rules are the caller's: the group's records have had
    // their modes read already, in order, and a group never spans a
    // progress step.
    template <class Records>
    void Make(const Records& records, char* at, std::int64_t count, CharMode mode,
              Mt19937_64& generator, char* scratch, int threads) {
        const int parts = Parts(count, count * records.RecordBytes(), threads);
        if (parts < 2) {
            records.Make(Maker{&generator, scratch}, at, count, mode);
            return;
        }
        Cuts(count, parts);
        const std::int64_t draws = records.DrawsPerRecord();
        const std::int64_t bytes = records.RecordBytes();
        for (int p = 1; p < parts; ++p) {
            Helper& helper = *m_helpers[std::size_t(p - 1)];
            const std::int64_t first = m_cuts[std::size_t(p)];
            const std::int64_t n = m_cuts[std::size_t(p) + 1] - first;
            helper.last.records = n;
            helper.last.skipped = first;
            helper.generator = generator;
            const Records* made = &records;
            char* const place = at + first * bytes;
            Helper* const h = &helper;
            helper.thread.Start([h, made, place, first, n, mode, draws] {
                const auto start = Clock::now();
                h->generator.discard((unsigned long long)(first * draws));
                const auto moved = Clock::now();
                made->Make(Maker{&h->generator, h->scratch}, place, n, mode);
                h->last.discard = moved - start;
                h->last.make = Clock::now() - moved;
            });
        }
        const auto start = Clock::now();
        records.Make(Maker{&generator, scratch}, at, m_cuts[1], mode);
        m_last.make = Clock::now() - start;
        m_last.records = m_cuts[1];
        for (int p = 1; p < parts; ++p)
            m_helpers[std::size_t(p - 1)]->thread.Wait();
        generator = m_helpers[std::size_t(parts - 2)]->generator;
        m_measured = true;
    }

    // Makes count whole records of one fixed mode at at, on every making
    // thread by stretches (see above), and leaves generator where making
    // them one after another would. first is the number of records the
    // run has drawn for before these (a record of no mode draws nothing
    // and is not counted); generator stands at record first. blockRecords
    // is how many records a block holds, which sets the stretch, and left
    // how many the run has still to make from first on (these among them),
    // which bounds the threads worth starting. Every
    // record the run draws for outside these groups goes through
    // generator, and the next group takes its place from there.
    template <class Records>
    void MakeAhead(const Records& records, char* at, std::int64_t first, std::int64_t count,
                   CharMode mode, Mt19937_64& generator, char* scratch, std::int64_t blockRecords,
                   std::int64_t left) {
        if (!m_laidOut) {
            m_laidOut = true;
            m_stretches = LayOut(first, records.DrawsPerRecord(), records.RecordBytes(), generator,
                                 blockRecords, left);
        }
        if (!m_stretches) {
            records.Make(Maker{&generator, scratch}, at, count, mode);
            return;
        }
        const std::int64_t end = first + count;
        Catch(first, end, generator);
        m_group = Group{at, first, end, mode, records.RecordBytes()};
        for (int t = 1; t < m_makers; ++t) {
            const std::int64_t at = m_place[std::size_t(t)].at;
            if (at < 0 || at >= end)
                continue;
            Helper* const h = m_helpers[std::size_t(t - 1)].get();
            GroupMaker* const self = this;
            const Records* made = &records;
            const int thread = t;
            h->busy = true;
            h->thread.Start([self, made, h, thread] {
                self->MakeStretches(*made, thread, Maker{&h->generator, h->scratch});
            });
        }
        MakeStretches(records, 0, Maker{&m_own, scratch});
        for (int t = 1; t < m_makers; ++t) {
            Helper& h = *m_helpers[std::size_t(t - 1)];
            if (h.busy)
                h.thread.Wait();
            h.busy = false;
        }
        // The thread whose stretch holds the record after the group stands
        // there.
        generator = Generator(Owner(end));
    }

private:
    using Clock = std::chrono::steady_clock;

    // How long a thread took for its part of the last group cut in parts.
    // Only where the next cuts fall depends on it, never a byte of the file.
    struct Timing {
        std::int64_t records = 0;  // the records it made
        std::int64_t skipped = 0;  // the records whose draws it passed over first
        Clock::duration make{};    // making them
        Clock::duration discard{}; // moving its generator on
    };
    struct Helper {
        HelperThread thread;
        Mt19937_64 generator;
        Timing last;
        bool busy = false;
        alignas(64) char scratch[kScratchBytes + 16];
    };
    // Where a making thread's generator stands: at record at (counted as
    // MakeAhead's first), or nowhere yet (-1).
    struct Place {
        std::int64_t at = -1;
    };
    // The group in hand of MakeAhead: records [first, end) at at.
    struct Group {
        char* at;
        std::int64_t first;
        std::int64_t end;
        CharMode mode;
        std::int64_t recordBytes;
    };

    // Starts helpers up to wanted - 1 of them (fewer when the system gives
    // no more); the helpers there are afterwards.
    std::size_t StartHelpers(int wanted);

    // How many parts count records of bytes bytes are cut into: one below
    // kSplitBytes or when no helper can be started, else one per making
    // thread allowed (at most one per record).
    int Parts(std::int64_t count, std::int64_t bytes, int threads);
    // m_cuts: the first record of each part, and count after the last:
    // parts + 1 numbers; every part holds at least a record.
    void Cuts(std::int64_t count, int parts);

    // Sets the stretches up from record first, where generator stands, for
    // the left records of draws draws and recordBytes bytes each that a
    // block of blockRecords holds: false when the run is made on one
    // thread (too little to share, or no helper could be started).
    bool LayOut(std::int64_t first, std::int64_t draws, std::int64_t recordBytes,
                const Mt19937_64& generator, std::int64_t blockRecords, std::int64_t left);

    // The making thread of the stretch that holds record r.
    int Owner(std::int64_t r) const { return int(((r - m_origin) / m_stretch) % m_makers); }
    // The first record from r on that thread t makes.
    std::int64_t NextOf(int t, std::int64_t r) const;
    Mt19937_64& Generator(int t) {
        return t == 0 ? m_own : m_helpers[std::size_t(t - 1)]->generator;
    }

    // Brings the making threads to their places for the group [first,
    // end), where generator stands at first: the records before it may
    // have been drawn for by the run's generator, not by the stretches'
    // threads. A thread is placed the first time it has a stretch that
    // starts by end, the one whose stretch holds end among them.
    void Catch(std::int64_t first, std::int64_t end, const Mt19937_64& generator);

    // Makes thread t's part of m_group with maker, whose generator is
    // thread t's.
    template <class Records> void MakeStretches(const Records& records, int t, Maker maker) {
        Place& place = m_place[std::size_t(t)];
        const Group group = m_group;
        while (place.at < group.end) {
            const std::int64_t stretchEnd =
                m_origin + ((place.at - m_origin) / m_stretch + 1) * m_stretch;
            const std::int64_t to = std::min(stretchEnd, group.end);
            records.Make(maker, group.at + (place.at - group.first) * group.recordBytes,
                         to - place.at, group.mode);
            place.at = to;
            if (to < stretchEnd)
                break;
            maker.generator->Jump(m_pass);
            place.at += m_stretch * (m_makers - 1);
        }
    }

    int m_threads;
    std::int64_t m_leastStretchBytes;
    std::vector<std::unique_ptr<Helper>> m_helpers;
    Timing m_last; // this thread's
    bool m_measured = false;
    std::vector<std::int64_t> m_cuts;
    std::vector<double> m_share;

    // The stretches of MakeAhead.
    bool m_laidOut = false;
    bool m_stretches = false;   // laid out on more than one thread
    int m_makers = 1;           // the threads that make stretches, this one among them
    std::int64_t m_origin = 0;  // the first record of stretch 0
    std::int64_t m_stretch = 0; // records per stretch
    std::int64_t m_draws = 0;   // draws per record
    Mt64Jump m_pass;            // past the stretches of the other threads
    Mt64Jump m_next;            // one stretch on
    Mt19937_64 m_own;           // this thread's
    Mt19937_64 m_chain;         // at the start of stretch m_chainAt, to place threads from
    std::int64_t m_chainAt = 0; // a record number
    std::vector<Place> m_place; // each making thread's
    Group m_group{};
};
