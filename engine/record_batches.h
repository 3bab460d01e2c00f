// The batch loop both record writers share. Each record's mode is read
// once, in record order; a run of records of one mode that the staging
// writer would stage whole is made straight in its block (on every making
// thread when large), and any other record goes to the writer chunk by chunk
// (Records::WriteOne), so the file gets the same write calls either way.
// Looking ahead for records of the same mode reads the next record's mode
// a little early, never out of order. A run of one fixed mode has all the
// records that its block holds made at once, ahead of the progress steps
// (on every making thread, ahead of the writer: stretch_maker.h), and a
// batch then only hands over the records made for it: the threads get
// long stretches whatever the steps, and the file its bytes and write
// calls and the run its steps as if each batch were made in turn.
// Internal to the run.
#pragma once

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>

#include "engine/char_mode.h"
#include "engine/group_maker.h"
#include "engine/record_making.h"
#include "engine/stretch_maker.h"

// What a record writer's batch did: how many records it wrote whole, and
// whether it ended on a failed write (errno tells why).
struct [[nodiscard]] Batch {
    std::int64_t done;
    bool ok;
};

// The mode of each record, read once per record and in record order from
// the source, or the fixed mode without one. When a look ahead finds a
// record of another mode, that reading is kept for the record rather than
// read again.
class ModeReader {
public:
    ModeReader(const std::atomic<CharMode>* source, CharMode fixed, const RunOutput& output)
        : m_source(source), m_fixed(fixed), m_output(output) {}

    bool HasSource() const { return m_source != nullptr; }

    CharMode Next() {
        if (m_held) {
            m_held = false;
            return m_next;
        }
        return m_source ? m_source->load() : m_fixed;
    }

    // How many of the next records, the one whose mode is mode among them
    // and at most limit, share that mode (at least 1). A stop request ends
    // the run of records as well. With the fixed mode all of them do, and
    // the look ahead takes no time in which a stop could come.
    std::int64_t SameMode(CharMode mode, std::int64_t limit) {
        if (!m_source)
            return limit;
        std::int64_t records = 1;
        while (records < limit && !m_output.StopRequested()) {
            const CharMode next = Next();
            if (next != mode) {
                m_held = true;
                m_next = next;
                break;
            }
            ++records;
        }
        return records;
    }

private:
    const std::atomic<CharMode>* m_source;
    CharMode m_fixed;
    const RunOutput& m_output;
    bool m_held = false;
    CharMode m_next = CharMode::Digits;
};

// The most bytes, per making thread, of a group made while the writer's
// thread is writing: small enough that the run sees the write end within a
// millisecond or two, large enough that a group costs nothing to begin.
inline constexpr std::int64_t kGroupBytesWhileWriting = 2 << 20;

// Records: TextRecords or CsvRecords, which derive from this and give
// RecordBytes(), DrawsPerRecord(), Make(maker, at, count, mode) and
// WriteOne(mode).
template <class Records> class RecordBatches {
public:
    RecordBatches(RunOutput& output, const std::atomic<CharMode>* modes, CharMode fixedMode)
        : m_output(output), m_modes(modes, fixedMode, output), m_group(output.makers),
          m_stretches(output.makers, output.stretchBytes) {}

    // Writes the next records, at least one and at most max; a stop
    // request ends the batch on a whole record.
    Batch Write(std::int64_t max) {
        Records& records = static_cast<Records&>(*this);
        const std::int64_t recordBytes = records.RecordBytes();
        StagingWriter& writer = m_output.writer;
        std::int64_t done = 0;
        while (done < max) {
            if (done > 0 && m_output.StopRequested())
                break;
            if (m_ahead > 0) {
                // Made already, in the block where the writer stages next.
                const std::int64_t n = std::min(m_ahead, max - done);
                writer.Advance(std::int32_t(n * recordBytes));
                m_output.bytesWritten += n * recordBytes;
                m_ahead -= n;
                m_handed += n;
                done += n;
                continue;
            }
            const CharMode mode = m_modes.Next();
            if (!IsKnownMode(mode)) {
                ++m_handed;
                ++done; // no characters for a mode that has none
                continue;
            }
            std::int64_t limit =
                recordBytes > 0 ? std::min(RecordsThatFit(recordBytes), max - done) : 0;
            if (limit < 1) {
                // The record the block ends in, made ahead with the block
                // when the making threads have it.
                if (!(m_stretches.Active() ? records.HandMade(m_stretches.Straddler())
                                           : records.WriteOne(mode)))
                    return {done, false};
                ++m_drawn;
                ++m_handed;
                ++done;
                continue;
            }
            if (!m_modes.HasSource()) {
                // Every record the block holds, up to the run's last.
                const std::int64_t room = RecordsThatFit(recordBytes);
                const std::int64_t count = std::min(room, m_output.records - m_handed);
                if (!m_stretches.Tried())
                    m_stretches.Start(records, mode, writer, m_output.generator, m_drawn, count,
                                      m_output.records - m_handed);
                if (m_stretches.Active()) {
                    [[maybe_unused]] const BlockPlan plan = m_stretches.TakeBlock();
                    assert(plan.first == m_drawn && plan.count == count &&
                           plan.start == writer.Capacity() - writer.Room());
                } else {
                    records.Make(Maker{&m_output.generator, m_scratch},
                                 writer.Reserve(std::int32_t(recordBytes)), count, mode);
                }
                m_drawn += count;
                m_ahead = count;
                continue;
            }
            // While the writer's thread copies the block before into the
            // file it keeps a core busy: a maker fewer then, in short
            // groups, so that every maker is back as soon as the copy ends.
            int threads = m_group.Threads();
            if (threads > 1 && writer.WritingBehind()) {
                --threads;
                limit = std::min(limit, std::max<std::int64_t>(1, kGroupBytesWhileWriting *
                                                                      threads / recordBytes));
            }
            const std::int64_t count = m_modes.SameMode(mode, limit);
            m_group.Make(records, writer.Reserve(std::int32_t(recordBytes)), count, mode,
                         m_output.generator, m_scratch, threads);
            writer.Advance(std::int32_t(count * recordBytes));
            m_output.bytesWritten += count * recordBytes;
            m_drawn += count;
            m_handed += count;
            done += count;
        }
        return {done, true};
    }

protected:
    // Stages count bytes (a chunk of a record written piece by piece) and
    // counts them as handed over; false when a write failed.
    bool Hand(const char* data, std::int32_t count) { return m_output.Hand(data, count, count); }

    RunOutput& m_output;
    alignas(64) char m_scratch[kScratchBytes + 16];

private:
    // How many records of recordBytes each can be made in the block now:
    // those that Write would stage whole (pending + their bytes <
    // capacity).
    std::int64_t RecordsThatFit(std::int64_t recordBytes) {
        StagingWriter& writer = m_output.writer;
        if (recordBytes > INT32_MAX || !writer.Reserve(std::int32_t(recordBytes)))
            return 0;
        return (writer.Room() - 1) / recordBytes;
    }

    ModeReader m_modes;
    GroupMaker m_group;
    StretchMaker m_stretches;
    std::int64_t m_handed = 0; // records handed to the writer, or passed over
    std::int64_t m_drawn = 0;  // records drawn for (made, of a mode)
    std::int64_t m_ahead = 0;  // records made in the block beyond those handed over
};
