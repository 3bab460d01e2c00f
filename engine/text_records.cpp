// A long record is drawn straight into the block, one call each; short ones
// many at a time into the scratch area, where one call costs less than its
// per-call overhead would per record, and are then laid out with their line
// ends.
#include "engine/text_records.h"

#include <algorithm>
#include <cstring>

namespace {

// TEXT records at least this long are drawn straight into the block.
constexpr std::int64_t kLongRecord = 64;

} // namespace

void TextRecords::Make(Maker maker, char* at, std::int64_t count, CharMode mode) const {
    const std::int64_t n = m_length;
    if (n >= kLongRecord) {
        for (std::int64_t r = 0; r < count; ++r, at += m_recordBytes) {
            maker.generator->FillRecord(at, n, mode);
            PutLineEnd(at + n, m_lineEndBytes);
        }
        return;
    }
    // Every record starts its letter-digit pattern afresh; drawn back to
    // back, an even length keeps that pattern anyway.
    const bool oneStream = mode != CharMode::Alphanumeric || n % 2 == 0;
    const std::int64_t perFill = kScratchBytes / n;
    const char* const end = at + count * m_recordBytes;
    for (std::int64_t left = count; left > 0;) {
        const std::int64_t records = std::min(left, perFill);
        if (oneStream) {
            maker.generator->FillRecord(maker.scratch, records * n, mode);
        } else {
            for (std::int64_t r = 0; r < records; ++r)
                maker.generator->FillRecord(maker.scratch + r * n, n, mode);
        }
        for (std::int64_t r = 0; r < records; ++r, at += m_recordBytes) {
            CopyField(at, maker.scratch + r * n, n, end);
            PutLineEnd(at + n, m_lineEndBytes);
        }
        left -= records;
    }
}

bool TextRecords::WriteOne(CharMode mode) {
    m_output.generator.FillRecord(m_record, m_length, mode);
    return HandMade(m_record);
}

bool TextRecords::HandMade(const char* made) {
    // The whole record counts once its body is handed over.
    return m_output.Hand(made, m_length, m_recordBytes) &&
           m_output.Hand(kLineEnd + 2 - m_lineEndBytes, std::int32_t(m_lineEndBytes), 0);
}
