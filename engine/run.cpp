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
// middle is no use as test data; what reached the file before stays. A
// stop request is looked at between records, so a stopped run's file ends
// on a whole record, with everything staged written out. Every exit, early
// ones included, stores the outcome before it clears RunState.active, and
// that store is a release, so a dialog that sees active == 0 sees the
// outcome too.
//
// Counts and lengths are 64-bit settings, and every product or sum of them
// here is either bounded by the refusal checks or done in a form that
// cannot overflow (the interval is a division, the remainder is taken only
// when the interval is positive).
#include "engine/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "engine/gen_settings.h"
#include "engine/job.h"
#include "engine/random_chars.h"
#include "engine/staged_writer.h"
#include "platform/core/crt.h"

RunParamRecord RunParam;
RunStateRecord RunState;

namespace {

constexpr char kLineEnd[2] = {'\r', '\n'};
constexpr char kSeparator[1] = {','};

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

private:
    RunProgress* m_target;
    std::int64_t m_count;
    std::int64_t m_interval;
    std::int32_t m_step = 0;
};

// The common frame from the opening of the file to the end. writeRecord
// returns false when a write failed; errno then tells why.
template <class RecordCount, class WriteRecord>
void RunFile(const RunParamRecord& param, RecordCount recordCount, std::uint64_t drawsBefore,
             WriteRecord writeRecord, RunOutcome& outcome, int& error) {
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
    for (std::int64_t i = 1; i <= recordCount(); ++i) {
        if (RunState.stopRequested.load(std::memory_order_relaxed)) {
            outcome = RunOutcome::Stopped;
            break;
        }
        if (!writeRecord()) {
            error = errno;
            outcome = OutcomeOfWriteError(error);
            break;
        }
        progress.AfterRecord(i);
    }
}

bool OpenOutput(const RunParamRecord& param, int& fd) {
    if (param.outputFd >= 0) {
        fd = param.outputFd;
        return true;
    }
    const char* path = param.longPath ? param.longPath : param.path;
    fd = _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    return fd >= 0;
}

void EndRun(const RunParamRecord& param, int fd, RunOutcome outcome, int error) {
    // A failed final write is news whether the run went to the end or was
    // stopped: either way the file lacks bytes it was meant to get.
    const bool endedWhole = outcome == RunOutcome::Success || outcome == RunOutcome::Stopped;
    if (StagedClose(fd) < 0 && endedWhole) {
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

} // namespace

void PrepareRun() {
    RunState.running.store(0);
    RunState.stopRequested.store(0);
    RunState.outcome = RunOutcome::None;
    RunState.error = 0;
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
    if (!OpenOutput(param, fd)) {
        const int error = errno;
        std::free(record);
        Finish(RunOutcome::OpenFailed, error);
        return 0;
    }

    // The record buffer is sized by the length read at the start, so every
    // record uses that length; the dialog keeps the field disabled anyway.
    const std::int32_t bodyLength = std::int32_t(length);
    auto writeRecord = [&]() {
        const CharMode mode = GenSettings.textMode.load();
        if (!IsKnownMode(mode))
            return true; // no characters for a mode that has none
        FillRandomRecord(record, bodyLength, mode);
        if (StagedWrite(fd, record, bodyLength) < 0)
            return false;
        RunState.bytesWritten += std::int64_t(bodyLength) + 2;
        return StagedWrite(fd, kLineEnd, 2) >= 0;
    };
    RunOutcome outcome;
    int error;
    RunFile(
        param, [] { return GenSettings.textRecordCount; }, *drawsBefore, writeRecord, outcome,
        error);
    // The buffer goes before the close so that the end looks the same
    // whatever the close reports.
    std::free(record);
    EndRun(param, fd, outcome, error);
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
    if (!OpenOutput(param, fd)) {
        Finish(RunOutcome::OpenFailed, errno);
        return 0;
    }

    // The fields' characters are drawn for many fields at once (in file
    // order, so the draws are those of one field at a time) into a fixed
    // scratch area; each field is still handed to the writer on its own.
    static constexpr std::int64_t kScratchBytes = 16384;
    char scratch[kScratchBytes];
    const std::int32_t n = std::int32_t(fieldLength);
    const std::int64_t fieldsPerFill = n == 0 ? kScratchBytes : kScratchBytes / n;
    auto writeRecord = [&]() {
        // One read of the mode per record: no record mixes two modes.
        const CharMode mode = GenSettings.csvMode.load();
        if (!IsKnownMode(mode))
            return true;
        for (std::int64_t j = 1; j <= fieldCount;) {
            const std::int64_t group = std::min(fieldsPerFill, fieldCount - j + 1);
            FillRandomFields(scratch, group, n, mode, j);
            for (std::int64_t f = 0; f < group; ++f, ++j) {
                if (StagedWrite(fd, scratch + f * n, n) < 0)
                    return false;
                RunState.bytesWritten += n;
                if (j == fieldCount) {
                    if (StagedWrite(fd, kLineEnd, 2) < 0)
                        return false;
                    RunState.bytesWritten += 2;
                } else {
                    if (StagedWrite(fd, kSeparator, 1) < 0)
                        return false;
                    RunState.bytesWritten += 1;
                }
            }
        }
        return true;
    };
    RunOutcome outcome;
    int error;
    RunFile(
        param, [] { return GenSettings.csvRecordCount; }, *drawsBefore, writeRecord, outcome,
        error);
    EndRun(param, fd, outcome, error);
    return 0;
}
