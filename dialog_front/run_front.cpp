// The front turns the records into values at the start of a run and the
// result back into RunState at its end. Between the two, RunState follows
// the run through the progress calls: running goes to 1 when the file is
// open and bytesHandedOver follows every step, before the dialog's own
// displays are shown. Every exit stores the outcome before it clears
// RunState.active, and that store is a release, so a dialog that sees
// active == 0 sees the outcome too.
#include "dialog_front/run_front.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "dialog_front/gen_settings.h"
#include "engine/job.h"
#include "platform/core/file_errors.h"

RunParamRecord RunParam;
RunStateRecord RunState;

namespace {

// Keeps RunState in step with the run, then shows the step on the
// record's own target.
class StateKeeper final : public RunProgress {
public:
    explicit StateKeeper(RunProgress* shown) : m_shown(shown) {}

    void OnOpen() override {
        RunState.running.store(1);
        RunState.bytesHandedOver = 0;
        if (m_shown)
            m_shown->OnOpen();
    }
    void OnStep(int barPosition, int percent, std::int64_t bytesHandedOver) override {
        RunState.bytesHandedOver = bytesHandedOver;
        if (m_shown)
            m_shown->OnStep(barPosition, percent, bytesHandedOver);
    }
    void OnEnd(RunOutcome outcome, int error) override {
        if (m_shown)
            m_shown->OnEnd(outcome, error);
    }

private:
    RunProgress* m_shown;
};

void RunFromRecords(const RunParamRecord& param, const Job& job,
                    const std::atomic<CharMode>& modes) {
    RunTarget target;
    try {
        target.path = param.path;
    } catch (const std::bad_alloc&) {
        // Short of memory before the run: it ends at once, as a run that
        // cannot have its memory does, and the file is left alone.
        RunState.outcome = RunOutcome::NoMemory;
        RunState.error = ENOMEM;
        RunState.errorCode = platform::LastSystemError(ENOMEM).code;
        RunState.active.store(0, std::memory_order_release);
        return;
    }
    StateKeeper keeper(param.progress);
    RunControl control;
    control.progress = &keeper;
    control.stop = &RunState.stopRequested;
    control.modes = &modes;

    const RunResult result = Run(job, target, control);
    // The outcome is in place before either flag drops.
    RunState.outcome = result.outcome;
    RunState.error = result.error;
    RunState.bytesInFile = result.bytesKept;
    RunState.errorCode = platform::LastSystemError(result.error).code;
    if (result.opened) {
        RunState.bytesHandedOver = result.bytesHandedOver;
        RunState.running.store(0);
    }
    RunState.active.store(0, std::memory_order_release);
}

} // namespace

bool SetRunPath(RunParamRecord& param, std::string_view path) {
    std::memset(param.path, 0, sizeof param.path);
    if (path.size() >= sizeof param.path || path.find('\0') != std::string_view::npos)
        return false;
    std::memcpy(param.path, path.data(), path.size());
    return true;
}

void PrepareRun() {
    RunState.running.store(0);
    RunState.stopRequested.store(0);
    RunState.outcome = RunOutcome::None;
    RunState.error = 0;
    RunState.bytesInFile = -1;
    RunState.errorCode = 0;
    RunState.active.store(1, std::memory_order_release);
}

std::uint32_t TextWorkerRoutine(void* paramAddress) {
    const auto& param = *static_cast<const RunParamRecord*>(paramAddress);
    RunFromRecords(param, StoredJob(GenSettings, JobKind::Text), GenSettings.textMode);
    return 0;
}

std::uint32_t CsvWorkerRoutine(void* paramAddress) {
    const auto& param = *static_cast<const RunParamRecord*>(paramAddress);
    RunFromRecords(param, StoredJob(GenSettings, JobKind::Csv), GenSettings.csvMode);
    return 0;
}
