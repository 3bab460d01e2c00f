// CSV records: fields of random characters, each but the last followed by
// ",", and the job's line end, after the header line when the job has one.
// Internal to the run.
#pragma once

#include <cstdint>

#include "engine/job.h"
#include "engine/record_batches.h"

class CsvRecords : public RecordBatches<CsvRecords> {
public:
    // The records of job, whose field length the run has checked.
    CsvRecords(RunOutput& output, const std::atomic<CharMode>* modes, const Job& job);

    std::int64_t RecordBytes() const { return m_recordBytes; }
    std::int64_t DrawsPerRecord() const { return m_fields * m_length; }

    // count whole records of one mode at at: the fields' characters drawn
    // into the scratch area, then laid out with their separators.
    void Make(Maker maker, char* at, std::int64_t count, CharMode mode) const;

    // How WriteOne's chunks of a record begun with room bytes left in the
    // block (room <= RecordBytes()) meet the flush: each chunk is staged
    // while it ends before the block does, and the first that does not is
    // written on its own.
    StraddlerCut CutAt(std::int64_t room) const;

    // The header line, "f1,f2,...,fN" and the line end, through the
    // writer in pieces (a record's worth of fields may be a long line);
    // false when a write failed.
    [[nodiscard]] bool WriteHeader();

private:
    friend class RecordBatches<CsvRecords>;

    // Each field, separator and line end through the writer as a chunk of
    // its own.
    [[nodiscard]] bool WriteOne(CharMode mode);
    // The record made already at made, through the writer as WriteOne
    // hands its chunks.
    [[nodiscard]] bool HandMade(const char* made);

    std::int32_t m_length;
    std::int64_t m_fields;
    std::int64_t m_recordBytes;
    std::int64_t m_lineEndBytes;
    std::int64_t m_fieldsPerFill;
};
