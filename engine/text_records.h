// TEXT records: a body of random characters and the job's line end.
// Internal to the run.
#pragma once

#include <cstdint>

#include "engine/job.h"
#include "engine/record_batches.h"

class TextRecords : public RecordBatches<TextRecords> {
public:
    // The records of job, whose length the run has checked; record is a
    // buffer of job.RecordBytes() bytes for a record that goes to the
    // writer chunk by chunk.
    TextRecords(RunOutput& output, const std::atomic<CharMode>* modes, const Job& job, char* record)
        : RecordBatches(output, modes, job.mode), m_record(record),
          m_length(std::int32_t(job.length)), m_recordBytes(job.RecordBytes()),
          m_lineEndBytes(job.LineEndBytes()) {}

    std::int64_t RecordBytes() const { return m_recordBytes; }
    std::int64_t DrawsPerRecord() const { return m_length; }

    // count whole records of one mode at at.
    void Make(Maker maker, char* at, std::int64_t count, CharMode mode) const;

    // How WriteOne's chunks of a record begun with room bytes left in the
    // block (room <= RecordBytes()) meet the flush: the body is staged when
    // it fits, and the first chunk that does not is written on its own.
    StraddlerCut CutAt(std::int64_t room) const {
        if (m_length < room)
            return {m_length, m_lineEndBytes};
        return {0, m_length};
    }

private:
    friend class RecordBatches<TextRecords>;

    // The body and the line end through the writer, as two chunks.
    [[nodiscard]] bool WriteOne(CharMode mode);
    // The record made already at made, through the writer as WriteOne
    // hands its chunks.
    [[nodiscard]] bool HandMade(const char* made);

    char* m_record;
    std::int32_t m_length;
    std::int64_t m_recordBytes;
    std::int64_t m_lineEndBytes;
};
