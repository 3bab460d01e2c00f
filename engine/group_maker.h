// Making a group of whole records on several cores. A large group is cut
// at record boundaries into one part per making thread: this thread makes
// the first part with the run's generator while each helper makes a later
// part with a copy moved on by the draws of the parts before it (by
// regenerations, or a jump of a few milliseconds when far); the copy that
// made the last part then becomes the run's generator. The generator ends
// where making the records one after another would have left it, so the
// bytes do not depend on where the cuts fall or on how many threads make
// them. The cuts follow how long each thread took last time, so that all
// of them end together.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/char_mode.h"
#include "engine/helper_thread.h"
#include "engine/mt19937_64.h"
#include "engine/record_making.h"

// Groups of records smaller than this are made on one thread: below it the
// hand-over would cost more than the other cores save.
inline constexpr std::int64_t kSplitBytes = 1 << 20;

class GroupMaker {
public:
    // threads: the making threads, this one among them (1 makes every
    // record on the calling thread); the helpers start at the first group
    // that needs them.
    explicit GroupMaker(int threads) : m_threads(threads < 1 ? 1 : threads) {}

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
        const std::vector<std::int64_t> cuts = Cuts(count, parts);
        const std::int64_t draws = records.DrawsPerRecord();
        const std::int64_t bytes = records.RecordBytes();
        for (int p = 1; p < parts; ++p) {
            Helper& helper = *m_helpers[std::size_t(p - 1)];
            const std::int64_t first = cuts[std::size_t(p)];
            const std::int64_t n = cuts[std::size_t(p) + 1] - first;
            helper.last.records = n;
            helper.last.skipped = first;
            helper.generator = generator;
            helper.thread.Start([&helper, &records, at, first, n, mode, draws, bytes] {
                const auto start = Clock::now();
                helper.generator.discard((unsigned long long)(first * draws));
                const auto made = Clock::now();
                records.Make(Maker{&helper.generator, helper.scratch}, at + first * bytes, n, mode);
                helper.last.discard = made - start;
                helper.last.make = Clock::now() - made;
            });
        }
        const auto start = Clock::now();
        records.Make(Maker{&generator, scratch}, at, cuts[1], mode);
        m_last.make = Clock::now() - start;
        m_last.records = cuts[1];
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

    // How many parts count records of bytes bytes are cut into: one below
    // kSplitBytes or when no helper can be started, else one per making
    // thread allowed (at most one per record).
    int Parts(std::int64_t count, std::int64_t bytes, int threads);
    // The first record of each part, and count after the last: parts + 1
    // numbers; every part holds at least a record.
    std::vector<std::int64_t> Cuts(std::int64_t count, int parts) const;

    int m_threads;
    std::vector<std::unique_ptr<Helper>> m_helpers;
    Timing m_last; // this thread's
    bool m_measured = false;
};
