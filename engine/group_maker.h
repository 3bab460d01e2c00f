// Making a group of whole records on two cores. A large group is cut in two
// at a record boundary: this thread makes the first part with the run's
// generator while the helper makes the second with a copy moved on by the
// first part's draws (by regenerations, a tenth of the cost of making the
// characters, or a jump of a few milliseconds when far), which then
// becomes the run's generator. The generator ends where making the records
// one after another would have left it, so the bytes do not depend on
// where the cut falls. The cut follows how long each part took last time,
// so that both threads end together.
#pragma once

#include <chrono>
#include <cstdint>

#include "engine/gen_settings.h"
#include "engine/helper_thread.h"
#include "engine/mt19937_64.h"
#include "engine/record_making.h"

// Groups of records smaller than this are made on one thread: below it the
// hand-over would cost more than the second core saves.
inline constexpr std::int64_t kSplitBytes = 1 << 20;

class GroupMaker {
public:
    // Makes count whole records of one mode at at, through
    // records.Make(maker, at, count, mode) (Records: TextRecords or
    // CsvRecords), and leaves generator where making them one after
    // another would. The mode and stop rules are the caller's: the
    // group's records have had their modes read already, in order, and a
    // group never spans a progress step.
    template <class Records>
    void Make(const Records& records, char* at, std::int64_t count, CharMode mode,
              Mt19937_64& generator, char* scratch) {
        if (count < 2 || count * records.RecordBytes() < kSplitBytes || !m_helper.Available()) {
            records.Make(Maker{&generator, scratch}, at, count, mode);
            return;
        }
        const std::int64_t first = FirstPart(count);
        m_generator = generator;
        m_helper.Start([&, first] {
            const auto start = Clock::now();
            m_generator.discard((unsigned long long)(first * records.DrawsPerRecord()));
            const auto made = Clock::now();
            records.Make(Maker{&m_generator, m_scratch}, at + first * records.RecordBytes(),
                         count - first, mode);
            m_last.discard = made - start;
            m_last.helperMake = Clock::now() - made;
        });
        const auto start = Clock::now();
        records.Make(Maker{&generator, scratch}, at, first, mode);
        m_last.make = Clock::now() - start;
        m_helper.Wait();
        generator = m_generator;
        m_last.first = first;
        m_last.count = count;
    }

private:
    using Clock = std::chrono::steady_clock;

    // How long the last group cut in two took each thread. Only where the
    // next group is cut depends on it, never a byte of the file.
    struct Timing {
        std::int64_t first = 0;
        std::int64_t count = 0;
        Clock::duration make{};       // this thread's records
        Clock::duration discard{};    // the helper moving its generator on
        Clock::duration helperMake{}; // the helper's records
    };

    // Where to cut count records so that both threads end together.
    std::int64_t FirstPart(std::int64_t count) const;

    HelperThread m_helper;
    Timing m_last;
    Mt19937_64 m_generator;
    alignas(64) char m_scratch[kScratchBytes + 16];
};
