// The fields' characters are drawn many fields at a time, in file order, so
// the draws are those of one field at a time; the letter-digit cycle of two
// fields restarts with every record, which decides whether a group of
// records can be drawn as one stream.
#include "engine/csv_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "engine/char_kernels.h"

CsvRecords::CsvRecords(RunOutput& output, const std::atomic<CharMode>* modes, const Job& job)
    : RecordBatches(output, modes, job.mode), m_length(std::int32_t(job.fieldLength)),
      m_fields(job.fields),
      // No fields, no bytes. A record past the largest block (a count at
      // its 64-bit bound among them) goes chunk by chunk anyway.
      m_recordBytes(job.fields >= 1 ? job.RecordBytes() : 0), m_lineEndBytes(job.LineEndBytes()),
      m_fieldsPerFill(job.fieldLength == 0 ? INT64_MAX : kScratchBytes / job.fieldLength) {}

void CsvRecords::Make(Maker maker, char* at, std::int64_t count, CharMode mode) const {
    const std::int64_t n = m_length;
    // Drawn as one stream, an even field count keeps the cycle anyway.
    const bool oneStream = mode != CharMode::Alphanumeric || m_fields % 2 == 0;
    const std::int64_t total = count * m_fields;
    const char* const end = at + count * m_recordBytes;
    std::int64_t field = 0; // within its record, from 0
    for (std::int64_t f = 0; f < total;) {
        std::int64_t group = std::min(m_fieldsPerFill, total - f);
        if (!oneStream)
            group = std::min(group, m_fields - field);
        maker.generator->FillFields(maker.scratch, group, n, mode, field + 1);
        const char* from = maker.scratch;
        for (std::int64_t k = 0; k < group;) {
            // The fields before the record's last one, each with ",".
            const std::int64_t inner = std::min(group - k, m_fields - 1 - field);
            if (n == 1) {
                // A character and its "," as one two-byte store.
                for (std::int64_t i = 0; i < inner; ++i, at += 2)
                    std::memcpy(at, std::array<char, 2>{from[i], ','}.data(), 2);
            } else if (n == 8) {
                // The default field: eight at a time in vectors where the
                // CPU has them.
                SeparateFieldsOfEight(from, std::size_t(inner), at, ',');
                at += inner * 9;
            } else {
                for (std::int64_t i = 0; i < inner; ++i, at += n + 1) {
                    CopyField(at, from + i * n, n, end);
                    at[n] = ',';
                }
            }
            from += inner * n;
            k += inner;
            field += inner;
            if (k < group) {
                // The record's last field and its line end.
                CopyField(at, from, n, end);
                PutLineEnd(at + n, m_lineEndBytes);
                at += n + m_lineEndBytes;
                from += n;
                ++k;
                field = 0;
            }
        }
        f += group;
    }
}

bool CsvRecords::WriteOne(CharMode mode) {
    const std::int32_t n = m_length;
    for (std::int64_t j = 1; j <= m_fields;) {
        const std::int64_t group = std::min(m_fieldsPerFill, m_fields - j + 1);
        m_output.generator.FillFields(m_scratch, group, n, mode, j);
        for (std::int64_t f = 0; f < group; ++f, ++j) {
            if (!Hand(m_scratch + f * n, n))
                return false;
            if (!(j == m_fields ? Hand(kLineEnd + 2 - m_lineEndBytes, std::int32_t(m_lineEndBytes))
                                : Hand(kSeparator, 1)))
                return false;
        }
    }
    return true;
}

StraddlerCut CsvRecords::CutAt(std::int64_t room) const {
    // Field j takes [j u, j u + n), its separator (or the line end after the
    // last field) the bytes after it; chunk ends rise with the chunks, so
    // the chunk written on its own is the first whose end reaches room.
    const std::int64_t n = m_length;
    const std::int64_t u = n + 1;
    const std::int64_t j =
        room <= n ? 0 : (room - n + u - 1) / u; // first field ending at room or later
    if (j >= m_fields)
        return {(m_fields - 1) * u + n, m_lineEndBytes};
    if (j >= 1 && j * u >= room)
        return {j * u - 1, 1}; // the separator before field j
    return {j * u, n};
}

bool CsvRecords::HandMade(const char* made) {
    const std::int32_t n = m_length;
    for (std::int64_t j = 1; j <= m_fields; ++j, made += n + 1) {
        if (!Hand(made, n))
            return false;
        if (!(j == m_fields ? Hand(kLineEnd + 2 - m_lineEndBytes, std::int32_t(m_lineEndBytes))
                            : Hand(kSeparator, 1)))
            return false;
    }
    return true;
}

bool CsvRecords::WriteHeader() {
    // The names gather in the scratch area, which is handed over whenever
    // it cannot take another name with its separator.
    constexpr std::int64_t kLongestName = 21; // "f" and 19 digits, then "," or a line end
    std::int64_t used = 0;
    for (std::int64_t j = 0; j < m_fields; ++j) {
        if (used + kLongestName + 1 > kScratchBytes) {
            if (!Hand(m_scratch, std::int32_t(used)))
                return false;
            used = 0;
        }
        const std::string name = HeaderName(j);
        std::memcpy(m_scratch + used, name.data(), name.size());
        used += std::int64_t(name.size());
        if (j + 1 < m_fields)
            m_scratch[used++] = ',';
    }
    PutLineEnd(m_scratch + used, m_lineEndBytes);
    used += m_lineEndBytes;
    return Hand(m_scratch, std::int32_t(used));
}
