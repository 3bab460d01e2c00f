// The worker side of a run. Both kinds of run share one frame: the start
// checks, the opening of the file, the seeding, a record loop with progress
// steps and an end that always closes the file and reports its end. Only
// the record writer differs, so the frame is one routine that takes the
// record writer as a callable.
//
// A run knows no windows: it reports its steps and its end to whatever
// RunProgress the run record names, and records how it ended in RunState
// (outcome and errno), from which the front end tells the user. The first
// failed write ends the record loop, since a file that lost bytes in the
// middle is no use as test data; what reached the file before stays, or,
// for a front end that asks, its whole records do. The output file is
// locked against a second run from its open to its close. A
// stop request is looked at between records, so a stopped run's file ends
// on a whole record, with everything staged written out. Every exit, early
// ones included, stores the outcome before it clears RunState.active, and
// that store is a release, so a dialog that sees active == 0 sees the
// outcome too.
//
// Speed comes from making records where they will be written: wherever
// the staging writer would stage a record whole, its bytes are made in the
// block itself (the writer's write calls stay exactly those of staging
// chunk by chunk), a stretch of records of one mode at a time, and a large
// stretch on two cores. Such a stretch never spans a progress step, so a
// mode changed or a stop asked for at a step applies from the next record;
// each record's mode is still read once and in record order, only a little
// before its characters are made.
//
// Counts and lengths are 64-bit settings, and every product or sum of them
// here is either bounded by the refusal checks or done in a form that
// cannot overflow (the interval is a division, the remainder is taken only
// when the interval is positive).
#include "engine/run.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "engine/char_kernels.h"
#include "engine/gen_settings.h"
#include "engine/helper_thread.h"
#include "engine/job.h"
#include "engine/mt19937_64.h"
#include "engine/number_text.h"
#include "engine/random_chars.h"
#include "engine/staged_writer.h"
#include "platform/core/crt.h"

RunParamRecord RunParam;
RunStateRecord RunState;

namespace {

constexpr char kLineEnd[2] = {'\r', '\n'};
constexpr char kSeparator[1] = {','};

bool StopRequested() {
    return RunState.stopRequested.load(std::memory_order_relaxed) != 0;
}

void Finish(RunOutcome outcome, int error) {
    RunState.outcome = outcome;
    RunState.error = error;
    RunState.active.store(0, std::memory_order_release);
}

RunOutcome OutcomeOfWriteError(int error) {
    if (error == ENOSPC)
        return RunOutcome::DiskFull;
#ifdef EDQUOT
    if (error == EDQUOT)
        return RunOutcome::DiskFull;
#endif
    return RunOutcome::WriteFailed;
}

// Progress after record i of count. With 100 records or more, a step comes
// after every interval-th record (interval = count / 100): the bar gets the
// step number, then the percent the step number plus one. Below 100
// records that interval would be 0, so instead every record takes a step
// that shows the true share done: bar (i - 1) * 100 / count, percent
// i * 100 / count. Either way the end of the run sets bar and percent to
// 100. Without a progress target (the benchmarks) nothing is shown.
class Progress {
public:
    Progress(RunProgress* target, std::int64_t count)
        : m_target(target), m_count(count), m_interval(count / 100) {}

    void AfterRecord(std::int64_t i) {
        if (!m_target)
            return;
        if (m_interval > 0) {
            if (i % m_interval != 0)
                return;
            const std::int32_t bar = m_step;
            ++m_step;
            m_target->OnStep(bar, m_step, RunState.bytesWritten);
        } else {
            // Only reached for 0 < count < 100, so i * 100 is small.
            m_target->OnStep(int((i - 1) * 100 / m_count), int(i * 100 / m_count),
                             RunState.bytesWritten);
        }
    }

    // The number of the first record from first on that takes a step, or
    // the largest record number when none does: a run may write the
    // records up to it in one go, since nothing is shown between them.
    std::int64_t NextStep(std::int64_t first) const {
        if (!m_target)
            return INT64_MAX;
        if (m_interval <= 0)
            return first;
        return (first + m_interval - 1) / m_interval * m_interval;
    }

private:
    RunProgress* m_target;
    std::int64_t m_count;
    std::int64_t m_interval;
    std::int32_t m_step = 0;
};

// The common frame from the opening of the file to the end.
// writeRecords(max) writes the next records, at least one and at most max,
// and says how many; a failed write ends the batch (ok false, errno tells
// why). Between two calls the frame looks for a stop request and takes
// the progress step that falls there.
template <class RecordCount, class WriteRecords>
void RunFile(const RunParamRecord& param, RecordCount recordCount, std::uint64_t drawsBefore,
             WriteRecords writeRecords, RunOutcome& outcome, int& error) {
    Progress progress(param.progress, recordCount());
    RunState.running.store(1);
    RunState.bytesWritten = 0;

    if (param.hasKey) {
        SeedRandom(param.key);
    } else {
        std::uint64_t key[4];
        BuildClockKey(key);
        SeedRandom(key);
    }
    // A run that starts inside a larger job begins where that job's
    // generator stands at its first record.
    DiscardRandom(drawsBefore);

    outcome = RunOutcome::Success;
    error = 0;
    for (std::int64_t i = 1; i <= recordCount();) {
        if (StopRequested()) {
            outcome = RunOutcome::Stopped;
            break;
        }
        const std::int64_t last = std::min(progress.NextStep(i), recordCount());
        const auto batch = writeRecords(last - i + 1);
        if (!batch.ok) {
            error = errno;
            outcome = OutcomeOfWriteError(error);
            break;
        }
        i += batch.done;
        progress.AfterRecord(i - 1);
    }
}

// Opens the run's output; false with the outcome of a run that never had
// its file: OpenFailed, or Stopped when a stop came while a FIFO waited
// for its reader. The file is locked against a second run writing it.
bool OpenOutput(const RunParamRecord& param, int& fd, RunOutcome& failure, int& error) {
    if (param.outputFd >= 0) {
        fd = param.outputFd;
        return true;
    }
    const char* path = param.longPath ? param.longPath : param.path;
    fd = platform::OpenRunOutput(path, StopRequested);
    if (fd >= 0)
        return true;
    error = errno;
    failure = RunOutcome::OpenFailed;
    if (error == EINTR && StopRequested()) {
        failure = RunOutcome::Stopped;
        error = 0;
    }
    return false;
}

bool EndedWhole(RunOutcome outcome) {
    return outcome == RunOutcome::Success || outcome == RunOutcome::Stopped;
}

// Cuts a failed run's file back to its last whole record; the bytes it
// then holds, or -1 when its size cannot be told.
std::int64_t KeepWholeRecords(int fd, std::int64_t recordBytes) {
    const std::int64_t length = platform::FileLength(fd);
    if (length < 0 || recordBytes <= 0)
        return length;
    const std::int64_t whole = length / recordBytes * recordBytes;
    if (whole != length && platform::SetFileLength(fd, whole) != 0)
        return length;
    return whole;
}

void EndRun(const RunParamRecord& param, int fd, std::int64_t recordBytes, RunOutcome outcome,
            int error) {
    // A failed final write is news whether the run went to the end or was
    // stopped: either way the file lacks bytes it was meant to get.
    if (param.cutToWholeRecords && param.outputFd < 0) {
        // The staged bytes go out before the cut, in the writes the close
        // would have made, so that the cut sees all that reached the file.
        if (StagingBuffer.Flush(fd) < 0 && EndedWhole(outcome)) {
            error = errno;
            outcome = OutcomeOfWriteError(error);
        }
        if (!EndedWhole(outcome))
            RunState.bytesKept = KeepWholeRecords(fd, recordBytes);
    }
    if (StagedClose(fd, param.syncBeforeClose) < 0 && EndedWhole(outcome)) {
        error = errno;
        outcome = OutcomeOfWriteError(error);
    }
    if (param.progress)
        param.progress->OnEnd(outcome, error);
    // The outcome is in place before either flag drops.
    RunState.outcome = outcome;
    RunState.error = error;
    RunState.running.store(0);
    RunState.active.store(0, std::memory_order_release);
}

// What a record writer's batch did: how many records it wrote whole, and
// whether it ended on a failed write.
struct Batch {
    std::int64_t done;
    bool ok;
};

// Where the characters of short records and of fields are drawn before
// they are spread out among the line ends and separators: small enough to
// stay in the first-level cache.
constexpr std::int64_t kScratchBytes = 16384;

// TEXT records at least this long are drawn straight into the block, one
// call each; shorter ones many at a time into the scratch area, where one
// call costs less than its per-call overhead would per record.
constexpr std::int64_t kLongRecord = 64;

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

// The mode of each record, read once per record and in record order.
// Looking ahead for records of the same mode reads the next record's mode
// early; when it differs, that reading is kept for the record rather than
// read again.
class ModeReader {
public:
    explicit ModeReader(const std::atomic<CharMode>& source) : m_source(source) {}

    CharMode Next() {
        if (m_held) {
            m_held = false;
            return m_next;
        }
        return m_source.load();
    }

    // How many of the next records, the one whose mode is mode among them
    // and at most limit, share that mode (at least 1). A stop request ends
    // the run of records as well.
    std::int64_t SameMode(CharMode mode, std::int64_t limit) {
        std::int64_t records = 1;
        while (records < limit && !StopRequested()) {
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
    const std::atomic<CharMode>& m_source;
    bool m_held = false;
    CharMode m_next = CharMode::Digits;
};

// How many records of recordBytes each can be made in the block now: those
// that Write would stage whole (pending + their bytes < capacity).
std::int64_t RecordsThatFit(std::int64_t recordBytes) {
    if (recordBytes > INT32_MAX || !StagingBuffer.Reserve(std::int32_t(recordBytes)))
        return 0;
    return (StagingBuffer.Room() - 1) / recordBytes;
}

// Groups of records smaller than this are made on one thread: below it the
// hand-over would cost more than the second core saves.
constexpr std::int64_t kSplitBytes = 1 << 20;

// What one thread needs to make records: a generator and a scratch area.
struct Maker {
    Mt19937_64* generator;
    char* scratch;
};

// Makes a group of whole records of one mode in the block, through
// records.Make(maker, at, count, mode), and leaves the process's generator
// where making them one after another would. A large group is cut in two
// at a record boundary: this thread makes the first part with the
// process's generator while the helper makes the second with a copy moved
// on by the first part's draws (by regenerations, a tenth of the cost of
// making the characters, or a jump of a few milliseconds when far), which
// then becomes the process's generator. The cut follows how long each
// part took last time, so that both threads end together.
// The mode and stop rules are the callers': the group's records have had
// their modes read already, in order, and a group never spans a progress
// step.
class GroupMaker {
public:
    template <class Records>
    void Make(const Records& records, char* at, std::int64_t count, CharMode mode, char* scratch) {
        Mt19937_64& generator = RandomGenerator();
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

    // Where to cut count records so that both threads end together: each
    // thread's time per record and the helper's discard as they were in the
    // last group (the two cores are not always alike, nor equally free).
    // Half and half the first time.
    std::int64_t FirstPart(std::int64_t count) const {
        const Timing& t = m_last;
        if (t.first < 1 || t.count - t.first < 1 || t.make.count() <= 0)
            return count / 2;
        const double mine = double(t.make.count()) / double(t.first);
        const double helpers = double(t.helperMake.count()) / double(t.count - t.first);
        // first * mine = discard + (count - first) * helpers
        const double first =
            (double(t.discard.count()) + double(count) * helpers) / (mine + helpers);
        // Each thread keeps at least a quarter (and a record) of the work,
        // so one slow measurement cannot leave a thread idle.
        const std::int64_t least = std::max<std::int64_t>(1, count / 4);
        return std::clamp(std::int64_t(std::min(first, double(count))), least, count - least);
    }

    HelperThread m_helper;
    Timing m_last;
    Mt19937_64 m_generator;
    alignas(64) char m_scratch[kScratchBytes + 16];
};

// The batch loop of both record writers (Records: TextRecords or
// CsvRecords). Each record's mode is read once, in record order; a run of
// records of one mode that the staging writer would stage whole is made
// straight in its block (on two cores when large), and any other record
// goes to the writer chunk by chunk (Records::WriteOne), so the file gets
// the same write calls either way. A stop request ends the batch on a
// whole record.
template <class Records> class RecordBatches {
public:
    explicit RecordBatches(const std::atomic<CharMode>& mode) : m_modes(mode) {}

    Batch Write(std::int64_t max) {
        Records& records = static_cast<Records&>(*this);
        const std::int64_t recordBytes = records.RecordBytes();
        std::int64_t done = 0;
        while (done < max) {
            if (done > 0 && StopRequested())
                break;
            const CharMode mode = m_modes.Next();
            if (!IsKnownMode(mode)) {
                ++done; // no characters for a mode that has none
                continue;
            }
            const std::int64_t limit =
                recordBytes > 0 ? std::min(RecordsThatFit(recordBytes), max - done) : 0;
            if (limit < 1) {
                if (!records.WriteOne(mode))
                    return {done, false};
                ++done;
                continue;
            }
            const std::int64_t count = m_modes.SameMode(mode, limit);
            m_group.Make(records, StagingBuffer.Reserve(std::int32_t(recordBytes)), count, mode,
                         m_scratch);
            StagingBuffer.Advance(std::int32_t(count * recordBytes));
            RunState.bytesWritten += count * recordBytes;
            done += count;
        }
        return {done, true};
    }

protected:
    alignas(64) char m_scratch[kScratchBytes + 16];

private:
    ModeReader m_modes;
    GroupMaker m_group;
};

class TextRecords : public RecordBatches<TextRecords> {
public:
    TextRecords(int fd, char* record, std::int32_t length)
        : RecordBatches(GenSettings.textMode), m_fd(fd), m_record(record), m_length(length),
          m_recordBytes(std::int64_t(length) + 2) {}

    std::int64_t RecordBytes() const { return m_recordBytes; }
    std::int64_t DrawsPerRecord() const { return m_length; }

    // count whole records of one mode at at.
    void Make(Maker maker, char* at, std::int64_t count, CharMode mode) const {
        const std::int64_t n = m_length;
        if (n >= kLongRecord) {
            for (std::int64_t r = 0; r < count; ++r, at += m_recordBytes) {
                maker.generator->FillRecord(at, n, mode);
                std::memcpy(at + n, kLineEnd, 2);
            }
            return;
        }
        // Every record starts its letter-digit pattern afresh; drawn back
        // to back, an even length keeps that pattern anyway.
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
                std::memcpy(at + n, kLineEnd, 2);
            }
            left -= records;
        }
    }

private:
    friend class RecordBatches<TextRecords>;

    // The body and the line end through the writer, as two chunks.
    bool WriteOne(CharMode mode) {
        FillRandomRecord(m_record, m_length, mode);
        if (StagedWrite(m_fd, m_record, m_length) < 0)
            return false;
        RunState.bytesWritten += m_recordBytes;
        return StagedWrite(m_fd, kLineEnd, 2) >= 0;
    }

    int m_fd;
    char* m_record;
    std::int32_t m_length;
    std::int64_t m_recordBytes;
};

class CsvRecords : public RecordBatches<CsvRecords> {
public:
    CsvRecords(int fd, std::int32_t fieldLength, std::int64_t fieldCount)
        : RecordBatches(GenSettings.csvMode), m_fd(fd), m_length(fieldLength), m_fields(fieldCount),
          // No fields, no bytes; past the largest block the record goes
          // chunk by chunk anyway, and the product stays in range.
          m_recordBytes(
              fieldCount >= 1 && fieldCount <= INT32_MAX ? fieldCount * (fieldLength + 1) + 1 : 0),
          m_fieldsPerFill(fieldLength == 0 ? INT64_MAX : kScratchBytes / fieldLength) {}

    std::int64_t RecordBytes() const { return m_recordBytes; }
    std::int64_t DrawsPerRecord() const { return m_fields * m_length; }

    // count whole records of one mode at at: the fields' characters drawn
    // into the scratch area, then laid out with their separators.
    void Make(Maker maker, char* at, std::int64_t count, CharMode mode) const {
        const std::int64_t n = m_length;
        // The letter-digit cycle of two fields restarts with every record;
        // drawn as one stream, an even field count keeps it anyway.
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
                    std::memcpy(at + n, kLineEnd, 2);
                    at += n + 2;
                    from += n;
                    ++k;
                    field = 0;
                }
            }
            f += group;
        }
    }

private:
    friend class RecordBatches<CsvRecords>;

    // Each field, separator and line end through the writer as a chunk of
    // its own. The characters are drawn for many fields at once (in file
    // order, so the draws are those of one field at a time).
    bool WriteOne(CharMode mode) {
        const std::int32_t n = m_length;
        for (std::int64_t j = 1; j <= m_fields;) {
            const std::int64_t group = std::min(m_fieldsPerFill, m_fields - j + 1);
            FillRandomFields(m_scratch, group, n, mode, j);
            for (std::int64_t f = 0; f < group; ++f, ++j) {
                if (StagedWrite(m_fd, m_scratch + f * n, n) < 0)
                    return false;
                RunState.bytesWritten += n;
                if (j == m_fields) {
                    if (StagedWrite(m_fd, kLineEnd, 2) < 0)
                        return false;
                    RunState.bytesWritten += 2;
                } else {
                    if (StagedWrite(m_fd, kSeparator, 1) < 0)
                        return false;
                    RunState.bytesWritten += 1;
                }
            }
        }
        return true;
    }

    int m_fd;
    std::int32_t m_length;
    std::int64_t m_fields;
    std::int64_t m_recordBytes;
    std::int64_t m_fieldsPerFill;
};

} // namespace

void PrepareRun() {
    RunState.running.store(0);
    RunState.stopRequested.store(0);
    RunState.outcome = RunOutcome::None;
    RunState.error = 0;
    RunState.bytesKept = -1;
    RunState.active.store(1, std::memory_order_release);
}

DWORD TextRunThread(void* paramAddress) {
    const RunParamRecord& param = *static_cast<const RunParamRecord*>(paramAddress);
    const std::int64_t count = GenSettings.textRecordCount;
    const std::int64_t length = GenSettings.textRecordLength;
    if (count == 0 || length == 0) {
        Finish(RunOutcome::Success, 0);
        return 0;
    }
    const auto drawsBefore = DrawsBefore(param.firstRecord, length);
    if (TextLengthFault(length) != JobFault::None || !drawsBefore) {
        Finish(RunOutcome::Refused, 0);
        return 0;
    }

    char* record = static_cast<char*>(std::malloc(std::size_t(length) + 2));
    if (!record) {
        Finish(RunOutcome::NoMemory, ENOMEM);
        return 0;
    }
    int fd;
    RunOutcome failure;
    int failureError;
    if (!OpenOutput(param, fd, failure, failureError)) {
        std::free(record);
        Finish(failure, failureError);
        return 0;
    }

    // The record buffer is sized by the length read at the start, so every
    // record uses that length; the dialog keeps the field disabled anyway.
    RunOutcome outcome;
    int error;
    {
        // The record writer and its helper thread end with the records.
        TextRecords records(fd, record, std::int32_t(length));
        RunFile(
            param, [] { return GenSettings.textRecordCount; }, *drawsBefore,
            [&](std::int64_t max) { return records.Write(max); }, outcome, error);
    }
    // The buffer goes before the close so that the end looks the same
    // whatever the close reports.
    std::free(record);
    EndRun(param, fd, length + 2, outcome, error);
    return 0;
}

DWORD CsvRunThread(void* paramAddress) {
    const RunParamRecord& param = *static_cast<const RunParamRecord*>(paramAddress);
    const std::int64_t count = GenSettings.csvRecordCount;
    if (count == 0 || GenSettings.csvRecordLength == 0) {
        Finish(RunOutcome::Success, 0);
        return 0;
    }
    // A field is built in a fixed buffer, so its length is checked here,
    // whoever started the run, and then held for the whole run.
    const std::int64_t fieldLength = GenSettings.csvFieldLength;
    if (FieldLengthFault(fieldLength) != JobFault::None) {
        Finish(RunOutcome::Refused, 0);
        return 0;
    }
    const std::int64_t fieldCount = GenSettings.csvFieldCount;
    const auto drawsBefore = DrawsBefore(param.firstRecord, fieldCount, fieldLength);
    if (!drawsBefore) {
        Finish(RunOutcome::Refused, 0);
        return 0;
    }

    int fd;
    RunOutcome failure;
    int failureError;
    if (!OpenOutput(param, fd, failure, failureError)) {
        Finish(failure, failureError);
        return 0;
    }

    RunOutcome outcome;
    int error;
    // A record too large to count in 64 bits is not cut back: the bytes
    // that reached the file are told as they are.
    const CheckedInt recordBytes = CheckedAdd(CheckedMul({fieldCount}, fieldLength + 1), 1);
    {
        CsvRecords records(fd, std::int32_t(fieldLength), fieldCount);
        RunFile(
            param, [] { return GenSettings.csvRecordCount; }, *drawsBefore,
            [&](std::int64_t max) { return records.Write(max); }, outcome, error);
    }
    EndRun(param, fd, recordBytes.saturated ? 0 : recordBytes.value, outcome, error);
    return 0;
}
