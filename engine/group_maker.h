// Making a group of whole records on several cores, for a run whose modes
// come from a source, one record at a time: such a run cannot make ahead
// of its progress step, so a group is what lies between two steps, and it
// is cut at record boundaries into one part per thread, each helper moving
// a copy of the run's generator on past the parts before its own. Such a
// part is smaller than a jump is worth (a step of a 256 MB job is 2.5 MB),
// and regenerating the draws before it costs less than a jump there; the
// cuts follow how long each thread took last time, so that all of them
// end together. (A run of one fixed mode is made by stretches instead:
// stretch_maker.h.)
//
// The generator ends where making the records one after another would
// have left it, so the bytes depend neither on where the cuts fall nor on
// how many threads make them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/char_mode.h"
#include "engine/helper_thread.h"
#include "engine/mt19937_64.h"
#include "engine/record_making.h"
#include "engine/run.h"

// Groups of records smaller than this are made on one thread: below it the
// hand-over would cost more than the other cores save.
inline constexpr std::int64_t kSplitBytes = 1 << 20;

class GroupMaker {
public:
    // threads: the making threads, this one among them (1 makes every
    // record on the calling thread); the helpers start at the first group
    // that needs them, as many as can be (fewer when the system has no
    // more threads or memory for them).
    explicit GroupMaker(int threads)
        : m_threads(threads < 1                    ? 1
                    : threads > kMostMakingThreads ? kMostMakingThreads
                                                   : threads) {}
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
        alignas(64) char scratch[kScratchBytes + 16];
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

    int m_threads;
    std::vector<std::unique_ptr<Helper>> m_helpers;
    Timing m_last; // this thread's
    bool m_measured = false;
    std::vector<std::int64_t> m_cuts;
    std::vector<double> m_share;
};
