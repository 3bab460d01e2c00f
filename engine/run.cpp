// The run's frame and its entry. Both kinds of run share one frame: the
// start checks, the opening of the file, the seeding, a record loop with
// progress steps and an end that always closes the file and reports its
// end. Only the record writer differs (text_records, csv_records).
//
// A run knows no windows: it reports its steps and its end to whatever
// RunProgress its control names, and returns how it ended. The first
// failed write ends the record loop, since a file that lost bytes in the
// middle is no use as test data; what reached the file before stays, or,
// for a caller that asks, its whole records do. The output file is locked
// against a second run from its open to its close, also one the run was
// handed as a descriptor. A stop request is looked at between records, so
// a stopped run's file ends on a whole record, with everything staged
// written out.
//
// Speed comes from making records where they will be written: wherever
// the staging writer would stage a record whole, its bytes are made in the
// block itself (the writer's write calls stay exactly those of staging
// chunk by chunk), on every core the run may use, while a thread of its
// own writes the block filled before. A run of one fixed mode has its
// records made ahead of the progress steps and of the writer, in stretches
// that each making thread reaches by a jump, straight into the blocks the
// loop will stage next (stretch_maker.h); the record loop then hands over
// per step what was made, so a stop asked for at a step still ends the
// file there. A run whose modes come from a source makes no further
// than the next step, so a mode changed at a step applies from the next
// record, and each record's mode is still read once and in record order,
// only a little before its characters are made.
//
// No exception leaves a run: what it allocates it takes before the file
// is opened (a shortage then is NoMemory, the file untouched), or it makes
// do without (a making or writing thread that cannot be had leaves the
// work to the threads there are), so the file is the same either way.
//
// Counts and lengths are 64-bit, and every product or sum of them here is
// either bounded by the refusal checks or done in a form that cannot
// overflow (the interval is a division, the remainder is taken only when
// the interval is positive).
#include "engine/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "engine/clock_key.h"
#include "engine/csv_records.h"
#include "engine/mt19937_64.h"
#include "engine/progress_steps.h"
#include "engine/record_making.h"
#include "engine/text_records.h"
#include "platform/core/cores.h"
#include "platform/core/run_files.h"

namespace {

RunOutcome OutcomeOfWriteError(int error) {
    if (error == ENOSPC)
        return RunOutcome::DiskFull;
#ifdef EDQUOT
    if (error == EDQUOT)
        return RunOutcome::DiskFull;
#endif
    return RunOutcome::WriteFailed;
}

bool EndedWhole(RunOutcome outcome) {
    return outcome == RunOutcome::Success || outcome == RunOutcome::Stopped;
}

// Cuts a failed run's file back to its last whole record after a header
// line of headerBytes (to nothing when the header is not whole); the bytes
// it then holds, or -1 when its size cannot be told.
std::int64_t KeepWholeRecords(int fd, std::int64_t recordBytes, std::int64_t headerBytes) {
    const std::int64_t length = platform::FileLength(fd);
    if (length < 0 || recordBytes <= 0)
        return length;
    const std::int64_t whole =
        length < headerBytes ? 0 : headerBytes + (length - headerBytes) / recordBytes * recordBytes;
    if (whole != length && platform::SetFileLength(fd, whole) != 0)
        return length;
    return whole;
}

// The progress steps of a run that writes behind: a step is shown once
// every byte handed over before it has been written, so that a run whose
// write fails shows exactly the steps it would have shown had it waited
// for each write. Steps wait in order, and the run shows them as the
// writer's thread reports its writes done.
class StepsAfterWrites final : public RunProgress {
public:
    // Room for every step a run takes is made up front, so that no step
    // can run out of memory in the middle of a run: a run takes at most
    // 199 steps (a step per interval of count / 100 records, or one per
    // record below 100).
    static constexpr std::size_t kMostSteps = 200;

    StepsAfterWrites(RunProgress* target, const StagingWriter& writer)
        : m_target(target), m_writer(writer) {
        if (!target)
            return;
        try {
            m_waiting.reserve(kMostSteps);
        } catch (const std::bad_alloc&) {
            m_ready = false;
        }
    }
    // Whether the room could be had.
    bool Ready() const { return m_ready; }

    void OnStep(int barPosition, int percent, std::int64_t bytesHandedOver) override {
        const Waiting step{barPosition, percent, bytesHandedOver, m_writer.HandOvers()};
        if (m_waiting.empty() && m_writer.HandOversWritten() >= step.handOvers)
            m_target->OnStep(barPosition, percent, bytesHandedOver);
        else if (m_waiting.size() < m_waiting.capacity())
            m_waiting.push_back(step); // within the room made up front: cannot throw
    }
    void OnEnd(RunOutcome outcome, int error) override { m_target->OnEnd(outcome, error); }

    // Shows the waiting steps whose bytes have all been written.
    void ShowWritten() {
        const std::int64_t written = m_writer.HandOversWritten();
        std::size_t shown = 0;
        for (; shown < m_waiting.size() && m_waiting[shown].handOvers <= written; ++shown)
            m_target->OnStep(m_waiting[shown].bar, m_waiting[shown].percent,
                             m_waiting[shown].bytes);
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + std::ptrdiff_t(shown));
    }
    // A write failed: the steps after it never come.
    void Drop() { m_waiting.clear(); }

private:
    struct Waiting {
        int bar;
        int percent;
        std::int64_t bytes;
        std::int64_t handOvers; // hand-overs begun before the step
    };
    RunProgress* m_target;
    const StagingWriter& m_writer;
    std::vector<Waiting> m_waiting;
    bool m_ready = true;
};

RunResult Ended(RunOutcome outcome, int error = 0) {
    RunResult result;
    result.outcome = outcome;
    result.error = error;
    return result;
}

// One run from the opening of its file to its end: the run's own staging
// writer and generator, and the result it builds up.
class RunFrame {
public:
    RunFrame(const RunTarget& target, const RunControl& control)
        : m_target(target), m_control(control) {
        m_writer.SetLargestRequest(target.largestBlock);
        m_writer.SetAllocator(target.allocator);
        m_writer.SetWriteBehind(true);
        if (target.bytesPerSecond > 0) {
            m_pace.emplace(target.bytesPerSecond, target.paceTimer, control.stop);
            m_writer.SetPace(&*m_pace);
        }
        m_output.makers = target.makingThreads > 0 ? target.makingThreads : platform::UsableCores();
        m_output.stretchBytes = target.stretchBytes;
    }

    // Opens the target; false with the result of a run that never had its
    // file: OpenFailed, or Stopped when a stop came while a FIFO waited for
    // its reader.
    bool Open() {
        // A handed descriptor of a regular file (standard output sent to a
        // file) is locked as a file the run opens is, or two runs would
        // write one file at once.
        if (m_target.fd >= 0)
            m_output.fd = platform::LockHandedOutput(m_target.fd, &m_handedLock) ? m_target.fd : -1;
        else
            m_output.fd = platform::OpenRunOutput(m_target.path.c_str(), m_control.stop);
        if (m_output.fd >= 0) {
            m_result.opened = true;
            return true;
        }
        m_result.error = errno;
        m_result.outcome = RunOutcome::OpenFailed;
        if (m_result.error == EINTR && m_output.StopRequested()) {
            m_result.outcome = RunOutcome::Stopped;
            m_result.error = 0;
        }
        return false;
    }

    RunOutput& Output() { return m_output; }

    // Whether the frame has the memory it needs for the whole run, which
    // it takes before the file is opened.
    bool Ready() const { return m_steps.Ready(); }

    // Seeds the generator, moves it on by drawsBefore and writes count
    // records through writeRecords(max), which writes the next records, at
    // least one and at most max, and says how many (a Batch). Between two
    // calls the frame looks for a stop request and takes the progress step
    // that falls there.
    template <class Writer>
    void WriteRecords(std::int64_t count, std::uint64_t drawsBefore, Writer writeRecords) {
        ProgressSteps progress(m_control.progress ? &m_steps : nullptr, count);
        m_output.records = count;
        if (m_control.progress)
            m_control.progress->OnOpen();

        if (m_target.key) {
            m_generator.seed(m_target.key->data(), m_target.key->size());
        } else {
            std::uint64_t key[4];
            BuildClockKey(key);
            m_generator.seed(key, 4);
        }
        // A run that starts inside a larger job begins where that job's
        // generator stands at its first record.
        m_generator.discard(drawsBefore);

        m_result.outcome = RunOutcome::Success;
        m_result.error = 0;
        for (std::int64_t i = 1; i <= count;) {
            if (m_control.progress)
                m_steps.ShowWritten();
            if (m_writer.HandOverFailure() != 0) {
                EndAtFailedHandOver();
                break;
            }
            if (m_output.StopRequested()) {
                m_result.outcome = RunOutcome::Stopped;
                break;
            }
            const std::int64_t last = std::min(progress.NextStep(i), count);
            const Batch batch = writeRecords(last - i + 1);
            if (!batch.ok) {
                if (m_writer.HandOverFailure() != 0) {
                    EndAtFailedHandOver();
                } else {
                    m_result.error = errno;
                    m_result.outcome = OutcomeOfWriteError(m_result.error);
                }
                break;
            }
            i += batch.done;
            progress.AfterRecord(i - 1, m_output.bytesWritten);
        }
        // The last hand-over is written before the run goes on to its end,
        // and its steps are shown, or the run ends at its failure.
        if (m_writer.Settle() < 0) {
            if (EndedWhole(m_result.outcome))
                EndAtFailedHandOver();
        } else if (m_control.progress) {
            m_steps.ShowWritten();
        }
    }

    // Writes out what is staged, closes the file (cut back to whole
    // records of the job first when the target asks and the run failed)
    // and reports the end. A record too large to count in 64 bits is not
    // cut back: the bytes that reached the file are told as they are.
    RunResult End(const Job& job) {
        RunOutcome outcome = m_result.outcome;
        int error = m_result.error;
        const int fd = m_output.fd;
        // A failed final write is news whether the run went to the end or
        // was stopped: either way the file lacks bytes it was meant to get.
        if (m_target.fd < 0) {
            // The staged bytes go out before the close, in the writes the
            // close would have made, so that what a failed run's file
            // holds can be told (and cut back to whole records first when
            // the target asks) with all that reached it.
            if (m_writer.Flush(fd) < 0 && EndedWhole(outcome)) {
                error = errno;
                outcome = OutcomeOfWriteError(error);
            }
            if (!EndedWhole(outcome))
                m_result.bytesKept = m_target.cutToWholeRecords
                                         ? KeepWholeRecords(fd, job.ExactRecordBytes().value_or(0),
                                                            job.HeaderBytes())
                                         : platform::FileLength(fd);
        }
        if (m_writer.Close(fd, m_target.syncBeforeClose) < 0 && EndedWhole(outcome)) {
            error = errno;
            outcome = OutcomeOfWriteError(error);
            m_result.syncFailed = m_writer.SyncFailed();
        }
        platform::ReleaseHandedOutput(m_handedLock);
        m_handedLock = -1;
        if (m_control.progress)
            m_control.progress->OnEnd(outcome, error);
        m_result.outcome = outcome;
        m_result.error = error;
        m_result.bytesHandedOver = m_output.bytesWritten;
        return m_result;
    }

    const RunResult& Result() const { return m_result; }

private:
    // A write of the writer's thread failed: the run ends as it would have
    // ended with that write made in its own time, having handed over what
    // it had then and shown the steps before it.
    void EndAtFailedHandOver() {
        m_result.error = m_writer.HandOverFailure();
        m_result.outcome = OutcomeOfWriteError(m_result.error);
        m_output.bytesWritten = m_output.handOverBytes;
        m_steps.Drop();
    }

    const RunTarget& m_target;
    const RunControl& m_control;
    // Before the writer, whose thread may still be at a paced write while
    // the writer ends.
    std::optional<Pace> m_pace;
    StagingWriter m_writer;
    Mt19937_64 m_generator;
    RunOutput m_output{-1, m_writer, m_generator, m_control.stop};
    StepsAfterWrites m_steps{m_control.progress, m_writer};
    RunResult m_result;
    int m_handedLock = -1; // what holds the lock on a handed descriptor
};

RunResult RunText(const Job& job, const RunTarget& target, const RunControl& control) {
    const std::int64_t count = job.records;
    const std::int64_t length = job.length;
    const auto drawsBefore = DrawsBefore(target.firstRecord, length);
    if (TextLengthFault(length) != JobFault::None || !drawsBefore)
        return Ended(RunOutcome::Refused);

    char* record = static_cast<char*>(std::malloc(std::size_t(job.RecordBytes())));
    if (!record)
        return Ended(RunOutcome::NoMemory, ENOMEM);
    RunFrame frame(target, control);
    if (!frame.Ready()) {
        std::free(record);
        return Ended(RunOutcome::NoMemory, ENOMEM);
    }
    if (!frame.Open()) {
        std::free(record);
        return frame.Result();
    }
    {
        // The record writer and its helper thread end with the records.
        TextRecords records(frame.Output(), control.modes, job, record);
        frame.WriteRecords(count, *drawsBefore,
                           [&](std::int64_t max) { return records.Write(max); });
    }
    // The buffer goes before the close so that the end looks the same
    // whatever the close reports.
    std::free(record);
    return frame.End(job);
}

RunResult RunCsv(const Job& job, const RunTarget& target, const RunControl& control) {
    const std::int64_t count = job.records;
    // The field length is held for the whole run, whoever started it.
    const std::int64_t fieldLength = job.fieldLength;
    if (FieldLengthFault(fieldLength) != JobFault::None)
        return Ended(RunOutcome::Refused);
    const std::int64_t fieldCount = job.fields;
    const auto drawsBefore = DrawsBefore(target.firstRecord, fieldCount, fieldLength);
    if (!drawsBefore)
        return Ended(RunOutcome::Refused);

    RunFrame frame(target, control);
    if (!frame.Ready())
        return Ended(RunOutcome::NoMemory, ENOMEM);
    if (!frame.Open())
        return frame.Result();
    {
        CsvRecords records(frame.Output(), control.modes, job);
        // The header line goes ahead of the first batch, once the file is
        // open and its steps have begun.
        bool headerDue = job.header;
        frame.WriteRecords(count, *drawsBefore, [&](std::int64_t max) {
            if (headerDue) {
                headerDue = false;
                if (!records.WriteHeader())
                    return Batch{0, false};
            }
            return records.Write(max);
        });
    }
    return frame.End(job);
}

} // namespace

RunResult Run(const Job& job, const RunTarget& target, const RunControl& control) {
    // The job's own rules, in their order: a length a run refuses first,
    // then nothing to make, whatever the counts beside it.
    if (job.RunFault() != JobFault::None)
        return Ended(RunOutcome::Refused);
    if (job.MakesNothing())
        return Ended(RunOutcome::Success);
    return job.kind == JobKind::Text ? RunText(job, target, control) : RunCsv(job, target, control);
}
