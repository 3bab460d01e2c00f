// What the record writers of one run share: the run's output (its file,
// staging writer, generator, byte count and stop request), the scratch
// area characters are drawn into before they are laid out, and the copy
// that lays them out. Internal to the run.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "engine/mt19937_64.h"
#include "engine/staging_writer.h"

// One run's output, made by the run's frame and lent to its records.
struct RunOutput {
    int fd;
    StagingWriter& writer;
    Mt19937_64& generator;
    const std::atomic<std::int32_t>* stop;
    // The threads that make a large group of records, the run's own among
    // them.
    int makers = 1;
    // The bytes of a making thread's stretch; 0 for the engine's choice.
    std::int64_t stretchBytes = 0;
    // The records of the run.
    std::int64_t records = 0;
    // Bytes handed to the staging writer so far.
    std::int64_t bytesWritten = 0;
    // bytesWritten as it stood when the latest hand-over to the writer's
    // thread began: what a run that stopped at a failure of that hand-over
    // had handed over.
    std::int64_t handOverBytes = 0;

    bool StopRequested() const { return stop && stop->load(std::memory_order_relaxed) != 0; }

    // Stages count bytes (a chunk of a record written piece by piece) and
    // then counts counted bytes as handed over; false when a write failed.
    [[nodiscard]] bool Hand(const char* data, std::int32_t count, std::int64_t counted) {
        const std::int64_t before = bytesWritten;
        const std::int64_t handOvers = writer.HandOvers();
        if (writer.Write(fd, data, count) < 0)
            return false;
        if (writer.HandOvers() != handOvers)
            handOverBytes = before;
        bytesWritten += counted;
        return true;
    }
};

// CR LF; its last byte alone is the LF line end.
inline constexpr char kLineEnd[2] = {'\r', '\n'};

// Puts the line end of lineEndBytes bytes (2: CR LF, 1: LF) at at. The
// fixed-size stores keep the copy out of a call for the few bytes.
inline void PutLineEnd(char* at, std::int64_t lineEndBytes) {
    if (lineEndBytes == 2)
        std::memcpy(at, kLineEnd, 2);
    else
        *at = '\n';
}
inline constexpr char kSeparator[1] = {','};

// Where the characters of short records and of fields are drawn before
// they are spread out among the line ends and separators: small enough to
// stay in the first-level cache.
inline constexpr std::int64_t kScratchBytes = 16384;

// Where the chunks of a record that does not fit in what is left of its
// block meet the flush: its first before bytes are staged in the block,
// the next alone bytes are written on their own by the flush, and the
// rest is staged at the start of the next block.
struct StraddlerCut {
    std::int64_t before;
    std::int64_t alone;
};

// What one thread needs to make records: a generator and a scratch area.
struct Maker {
    Mt19937_64* generator;
    char* scratch;
};

// Copies n bytes to dst, in whole 16-byte pieces where the last piece
// still ends at or before end, else exactly. Fixed-size pieces are plain
// vector moves, where a copy of variable length would be a call or a
// string instruction that costs more than it moves for the few bytes of a
// field; what a piece puts past dst + n is overwritten by the bytes that
// follow, and end keeps the pieces off bytes that belong to someone else.
inline void CopyField(char* dst, const char* src, std::int64_t n, const char* end) {
    if (dst + (n + 15) / 16 * 16 > end) {
        std::memcpy(dst, src, std::size_t(n));
        return;
    }
    for (std::int64_t k = 0; k < n; k += 16)
        std::memcpy(dst + k, src + k, 16);
}
