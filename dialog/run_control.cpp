// Starting a run, watching it and telling how it ended. The dialog never
// waits for the worker: it polls the front's run state on a timer, and
// RunState.active (set before the worker starts, cleared as its last act)
// rather than RunState.running decides whether a run is still going, so a
// worker that has not yet opened its file is not taken for finished. The
// announcement comes from the run's recorded outcome, so a failed run is
// never reported as a created file, and every run that started is
// announced once: by the timer, or by the exit command when it comes first.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "dialog/file_reasons.h"
#include "dialog/morvane_dlg.h"
#include "dialog_front/gen_settings.h"
#include "dialog_front/run_front.h"
#include "engine/digit_groups.h"
#include "engine/job.h"
#include "platform/core/crt.h"
#include "platform/core/file_errors.h"
#include "platform/core/run_files.h"
#include "platform/core/thread.h"

namespace {

constexpr UINT kFirstCheckMs = 2000;
constexpr UINT kLaterCheckMs = 999;

// Room for the whole text a path field can hold: the run record's path,
// which has room for the field's limit of characters at the four bytes of
// UTF-8 the widest takes, and a zero.
constexpr int kPathBufferBytes = int(sizeof RunParamRecord::path);

// A line break or another control character pasted into the path would
// end up in the file's name.
bool HasControlCharacter(const char* path) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p)
        if (*p < 0x20 || *p == 0x7F)
            return true;
    return false;
}

JobKind KindOf(bool textShape) {
    return textShape ? JobKind::Text : JobKind::Csv;
}

bool RunInProgress() {
    return RunState.active.load() == 1 || RunState.running.load() == 1;
}

// A file whose size leaves the 64-bit range cannot be shown in the size
// display, and a run of it would never reach its first progress step.
bool RunSizeFits(bool textShape) {
    return StoredJob(GenSettings, KindOf(textShape)).SizeFits();
}

// What a refusal's box tells after its text: a named file that cannot be
// created is told with its name and the reason (the empty field has a
// fault of its own). The failure is this thread's last, from the check
// just made.
std::string RefusalDetail(const StartCheck& check, const char* path) {
    if (check.fault != StartFault::CannotCreate)
        return "";
    return std::string("\n") + path + "\n" +
           FileReasonText(platform::LastSystemError(check.error), path);
}

} // namespace

StartCheck CMorvaneDlg::CheckStart(bool textShape, char* path, int pathSize) {
    // Refuse what a run cannot take before the path is looked at. A count
    // of 0 is an empty run, not a mistake; only a negative one (which
    // reaches a field by pasting) is.
    if (const StartFault fault = CheckFieldTexts(textShape); fault != StartFault::None)
        return {fault};
    if (textShape) {
        RecalcTextSize();
        if (GenSettings.textRecordCount < 0)
            return {StartFault::NegativeCount};
        if (TextLengthFault(GenSettings.textRecordLength) != JobFault::None)
            return {StartFault::TextLengthOutOfRange};
    } else {
        if (const StartFault fault = RecomputeCsvSize(); fault != StartFault::None)
            return {fault};
        if (GenSettings.csvRecordCount < 0)
            return {StartFault::NegativeCount};
        if (GenSettings.csvFieldCount < 0)
            return {StartFault::NegativeFieldCount};
        // A field length above the limit was refused by the recompute.
        if (FieldLengthFault(GenSettings.csvFieldLength) != JobFault::None)
            return {StartFault::NegativeFieldLength};
    }
    if (!RunSizeFits(textShape))
        return {StartFault::FileTooLarge};

    // The whole text of the field, never a shortened one.
    const int pathBytes = (textShape ? m_textPath : m_csvPath).GetWindowText(path, pathSize);
    if (pathBytes <= 0 || path[0] == '\0')
        return {StartFault::NoPath};
    if (std::strlen(path) != std::size_t(pathBytes) || HasControlCharacter(path))
        return {StartFault::PathCharacters};
    // A name the system would make into another file, or into none (a
    // device on Windows), is refused before anything is opened.
    if (!platform::MakesFileNamed(path))
        return {StartFault::CannotCreate, EINVAL};
    // A FIFO is not opened here: the open would wait for its reader on
    // this thread, and its close would hand that reader an empty stream.
    // The worker's open waits instead, and Esc stops it as it stops a run.
    if (platform::WaitsForReader(path))
        return {};
    // Proves the file can be written; an existing file is left empty,
    // unless another run holds it: that file is not touched.
    const int fd = platform::OpenRunOutput(path, nullptr);
    if (fd < 0) {
        const int error = errno;
        return {error == EBUSY ? StartFault::FileBusy : StartFault::CannotCreate, error};
    }
    // Nothing was written to it, and the run opens it again for itself: a
    // failed close of the probe loses nothing.
    (void)platform::Close(fd);
    return {};
}

void CMorvaneDlg::OnMakeText() {
    StartRun(true);
}

void CMorvaneDlg::OnMakeCsv() {
    StartRun(false);
}

void CMorvaneDlg::StartRun(bool textShape) {
    // The start buttons are disabled during a run, but Enter or a shortcut
    // can still deliver their command: it must not start a second run.
    if (RunState.active.load() == 1)
        return;

    char path[kPathBufferBytes] = {};
    const StartCheck check = CheckStart(textShape, path, int(sizeof path));
    if (check.fault != StartFault::None) {
        ShowBox(check.fault, RefusalDetail(check, path));
        return;
    }

    const Job job = StoredJob(GenSettings, KindOf(textShape));
    m_runRecordBytes = job.RecordBytes();
    m_runRecords = job.records;
    m_runFileBytes = job.FileBytes();
    EnableInputs(FALSE);
    m_progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    m_progress.SendMessage(PBM_SETPOS, 0, 0);
    m_percent.SetWindowText("0");
    SetProgressBarState(TaskbarState::Normal);
    SetProgressBarValue(0, 100);
    // CheckStart read the path into a buffer the record's size and refused
    // one with a zero byte inside: it fits.
    (void)SetRunPath(RunParam, path);

    PrepareRun();
    // A run stopped before its open (a FIFO that no one read) wrote
    // nothing; the last run's bytes are not this one's.
    RunState.bytesHandedOver = 0;
    if (!platform::StartWorker(textShape ? TextWorkerRoutine : CsvWorkerRoutine, &RunParam)) {
        RunState.active.store(0);
        SetProgressBarState(TaskbarState::None);
        ShowBox(DialogMoment::WorkerNotStarted);
        ResetAfterRun();
        return;
    }
    SetTimer(RUN_TIMER_ID, kFirstCheckMs, nullptr);
}

void CMorvaneDlg::OnTimer(UINT_PTR nIDEvent) {
    KillTimer(nIDEvent);
    if (nIDEvent != RUN_TIMER_ID)
        return;
    // While the stop question is open the end is not told: two boxes
    // would stand over each other, and the answer would meet an idle
    // dialog.
    if (RunInProgress() || m_askingStop) {
        SetTimer(RUN_TIMER_ID, kLaterCheckMs, nullptr);
        return;
    }
    AnnounceRunEnd();
    if (m_windowLost) {
        CDialogEx::OnCancel();
        return;
    }
    ResetAfterRun();
}

void CMorvaneDlg::AnnounceRunEnd() {
    // outcome was written before active was cleared, and active has been
    // read as 0, so it is the ended run's. A failure stays on the taskbar
    // button until its message is closed; any other end clears it first.
    const RunOutcome outcome = RunState.outcome;
    const bool failed = outcome != RunOutcome::None && outcome != RunOutcome::Success &&
                        outcome != RunOutcome::Stopped;
    // The file's share goes to the taskbar button while that shows a bar:
    // a stopped run's before the button is cleared (a value would show it
    // again), a failed run's in the error state.
    const std::int64_t held = BytesInFileAfterRun(outcome);
    if (held >= 0 && !failed)
        ShowFileShare(held);
    if (outcome != RunOutcome::None)
        SetProgressBarState(failed ? TaskbarState::Error : TaskbarState::None);
    if (held >= 0 && failed)
        ShowFileShare(held);
    ShowRunEnd();
    if (failed)
        SetProgressBarState(TaskbarState::None);
}

void CMorvaneDlg::ShowRunEnd() {
    // The outcome's box (none when no run has ended: a stray tick of the
    // run timer), with the lines that only this run can tell.
    const RunOutcome outcome = RunState.outcome;
    std::string more;
    if (outcome == RunOutcome::WriteFailed || outcome == RunOutcome::OpenFailed) {
        more += '\n';
        more += FileReasonText({RunState.error, RunState.errorCode}, RunParam.path);
    }
    if (outcome == RunOutcome::DiskFull || outcome == RunOutcome::WriteFailed)
        more += BytesInFileLine();
    if (outcome == RunOutcome::Stopped) {
        // Everything handed over was written out before the close, and
        // the file ends on a whole record.
        const std::int64_t bytes = RunState.bytesHandedOver;
        const std::int64_t records = m_runRecordBytes > 0 ? bytes / m_runRecordBytes : 0;
        more += '\n';
        more +=
            DigitGroups(records) + " レコード、" + DigitGroups(bytes) + " バイトを書き込みました";
    }
    ShowBox(outcome, more);
}

std::int64_t CMorvaneDlg::BytesInFileAfterRun(RunOutcome outcome) {
    // A stopped run wrote out everything it handed over; after a failed
    // write the bytes handed over include those that never reached the
    // file, and only the file's size tells (not that of a device).
    if (outcome == RunOutcome::Stopped)
        return RunState.bytesHandedOver;
    if (outcome == RunOutcome::DiskFull || outcome == RunOutcome::WriteFailed)
        return RunState.bytesInFile;
    return -1;
}

std::string CMorvaneDlg::BytesInFileLine() {
    const std::int64_t bytes = RunState.bytesInFile;
    if (bytes < 0)
        return "";
    return "\nファイルには " + DigitGroups(bytes) + " バイトが書き込まれています";
}

void CMorvaneDlg::ShowFileShare(std::int64_t bytes) {
    // The run's own displays told its last step, which may lie a whole
    // staging block past the file (a step is shown once its bytes are
    // staged, and a block is written only when full) or fall before a
    // stop that came between two steps. The end tells the file instead,
    // as its box does. The share is counted in the run's own steps (a
    // hundredth of the records, or one record below 100 of them), so that
    // a file holding the bytes of a step shows that step's percent, and
    // never overflows; only a file that got every byte shows 100.
    int percent = 100;
    if (bytes < m_runFileBytes) {
        const std::int64_t records = m_runRecordBytes > 0 ? bytes / m_runRecordBytes : 0;
        const std::int64_t interval = m_runRecords / 100;
        const std::int64_t steps = interval > 0
                                       ? records / interval
                                       : records * 100 / std::max<std::int64_t>(m_runRecords, 1);
        percent = int(std::min<std::int64_t>(steps, 99));
    }
    m_progress.SendMessage(PBM_SETPOS, WPARAM(percent), 0);
    m_percent.SetWindowText(std::to_string(percent).c_str());
    SetProgressBarValue(percent, 100);
    m_bytes.SetWindowText(DigitGroups(bytes).c_str());
}

void CMorvaneDlg::ResetAfterRun() {
    EnableInputs(TRUE);
    m_progress.SendMessage(PBM_SETPOS, 0, 0);
    m_percent.SetWindowText("0");
    m_bytes.SetWindowText("000,000,000");
}

void CMorvaneDlg::OnExit() {
    // A close attempt during a run never ends the dialog: the run is
    // stopped first, if the user wants, and announced.
    if (RunInProgress()) {
        AskToStopRun();
        return;
    }
    // The run timer is armed exactly while a started run has not been
    // announced. A run that ended since the last check is told now, with
    // the message its check would have shown, before the dialog ends.
    if (KillTimer(RUN_TIMER_ID))
        AnnounceRunEnd();
    CDialogEx::OnCancel();
}

void CMorvaneDlg::AskToStopRun() {
    // A lost window can ask nothing; a second Esc while the question is
    // open must not stack a second one.
    if (m_windowLost || m_askingStop)
        return;
    // The box is modal and keeps serving the worker's display updates, so
    // the run goes on writing while the user decides.
    m_askingStop = true;
    const int answer = ShowBox(DialogMoment::AskToStop);
    m_askingStop = false;
    if (answer == IDYES && RunInProgress())
        RunState.stopRequested.store(1);
}

void CMorvaneDlg::OnWindowLost() {
    // Nothing can be shown or typed any more, so the dialog ends; a run
    // that still writes is not cut off: the run timer keeps watching it,
    // and its check ends the dialog once the run is over.
    m_windowLost = true;
    OnExit();
}

namespace {
// Checked in this order, so a later checked button wins; with none checked
// the mode keeps its value.
void ReadMode(const CButton& digits, const CButton& letters, const CButton& alnum,
              std::atomic<CharMode>& mode) {
    if (digits.SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED)
        mode.store(CharMode::Digits);
    if (letters.SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED)
        mode.store(CharMode::Letters);
    if (alnum.SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED)
        mode.store(CharMode::Alphanumeric);
}
} // namespace

void CMorvaneDlg::OnTextMode() {
    ReadMode(m_textDigits, m_textLetters, m_textAlnum, GenSettings.textMode);
}

void CMorvaneDlg::OnCsvMode() {
    ReadMode(m_csvDigits, m_csvLetters, m_csvAlnum, GenSettings.csvMode);
}

void CMorvaneDlg::EnableInputs(BOOL enable) {
    m_textCount.EnableWindow(enable);
    m_textRecLen.EnableWindow(enable);
    m_textSize.EnableWindow(enable);
    m_csvCount.EnableWindow(enable);
    m_csvFields.EnableWindow(enable);
    m_csvFieldLen.EnableWindow(enable);
    m_csvSize.EnableWindow(enable);
    m_textPath.EnableWindow(enable);
    m_csvPath.EnableWindow(enable);
    m_makeText.EnableWindow(enable);
    m_makeCsv.EnableWindow(enable);
    m_exit.EnableWindow(enable);
}
