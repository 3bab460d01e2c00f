// Starting a run, watching it and telling how it ended. The dialog never
// waits for the worker: it polls the engine's run state on a timer, and
// RunState.active (set before the worker starts, cleared as its last act)
// rather than RunState.running decides whether a run is still going, so a
// worker that has not yet opened its file is not taken for finished. The
// announcement comes from the run's recorded outcome, so a failed run is
// never reported as a created file, and every run that started is
// announced once: by the timer, or by the exit command when it comes first.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "dialog/morvane_dlg.h"
#include "engine/gen_settings.h"
#include "engine/job.h"
#include "engine/run.h"
#include "platform/core/crt.h"
#include "platform/core/thread.h"

namespace {

constexpr UINT kFirstCheckMs = 2000;
constexpr UINT kLaterCheckMs = 999;

// Room for the whole text a path field can hold: its character limit at
// the four bytes of UTF-8 the widest character takes, and a zero.
constexpr int kPathBufferBytes = int(kPathFieldChars) * 4 + 1;

// The whole path of the current run. The run record's own field holds the
// 259 bytes a path once had; a longer one (260 characters of Japanese take
// up to 780 bytes) is handed to the run from here, and it must outlive the
// run and its announcement.
std::string g_runPath;

// A line break or another control character pasted into the path would
// end up in the file's name.
bool HasControlCharacter(const char* path) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p)
        if (*p < 0x20 || *p == 0x7F)
            return true;
    return false;
}

bool RunInProgress() {
    return RunState.active.load() == 1 || RunState.running.load() == 1;
}

} // namespace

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

    // Refuse what a run cannot take before the path is looked at, so that
    // a refused start touches no file. A count of 0 is an empty run, not a
    // mistake; only a negative one (which reaches a field by pasting) is.
    if (!CheckFieldTexts(textShape))
        return;
    if (textShape) {
        RecalcTextSize();
        if (GenSettings.textRecordCount < 0) {
            MessageBox("レコード件数は0以上の値を指定してください", "MORVANE", MB_OK);
            return;
        }
        if (TextLengthFault(GenSettings.textRecordLength) != JobFault::None) {
            MessageBox("レコード長は0から2047483648の範囲で指定してください", "MORVANE", MB_OK);
            return;
        }
    } else {
        // A field length above the limit was refused by the recompute.
        if (!RecalcCsvSize())
            return;
        if (GenSettings.csvRecordCount < 0) {
            MessageBox("レコード件数は0以上の値を指定してください", "MORVANE", MB_OK);
            return;
        }
        if (GenSettings.csvFieldCount < 0) {
            MessageBox("項目数は0以上の値を指定してください", "MORVANE", MB_OK);
            return;
        }
        if (FieldLengthFault(GenSettings.csvFieldLength) != JobFault::None) {
            MessageBox("項目長は0以上の値を指定してください", "MORVANE", MB_OK);
            return;
        }
    }

    // The whole text of the field, never a shortened one.
    char path[kPathBufferBytes] = {};
    const int pathBytes =
        (textShape ? m_textPath : m_csvPath).GetWindowText(path, int(sizeof path));
    if (pathBytes <= 0 || path[0] == '\0') {
        MessageBox("ファイル名が指定されていません", "MORVANE", MB_OK);
        return;
    }
    if (std::strlen(path) != std::size_t(pathBytes) || HasControlCharacter(path)) {
        MessageBox("ファイル名に使えない文字が含まれています", "MORVANE", MB_OK);
        return;
    }
    // Proves the file can be written; an existing file is left empty,
    // unless another run holds it: that file is not touched.
    const int fd = platform::OpenRunOutput(path, nullptr);
    if (fd < 0) {
        MessageBox(errno == EBUSY ? "このファイルは他のプログラムが書き込み中です"
                                  : "ファイル名が指定されていません",
                   "MORVANE", MB_OK);
        return;
    }
    _close(fd);

    EnableInputs(FALSE);
    m_progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    m_progress.SendMessage(PBM_SETPOS, 0, 0);
    m_percent.SetWindowText("0");
    g_runPath = path;
    if (!SetRunPath(RunParam, g_runPath))
        RunParam.longPath = g_runPath.c_str();

    PrepareRun();
    if (!CreateThread(nullptr, 0, textShape ? TextRunThread : CsvRunThread, &RunParam, 0,
                      nullptr)) {
        RunState.active.store(0);
        MessageBox("作成処理を開始できませんでした", "MORVANE", MB_OK);
        ResetAfterRun();
        return;
    }
    SetTimer(RUN_TIMER_ID, kFirstCheckMs, nullptr);
}

void CMorvaneDlg::OnTimer(UINT_PTR nIDEvent) {
    KillTimer(nIDEvent);
    if (nIDEvent != RUN_TIMER_ID)
        return;
    if (RunInProgress()) {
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
    // read as 0, so it is the ended run's.
    const auto withReason = [](const char* text) {
        return std::string(text) + "\n" + std::strerror(RunState.error);
    };
    switch (RunState.outcome) {
    case RunOutcome::Success:
        MessageBox("データファイルが作成されました", g_runPath.c_str(), MB_OK);
        break;
    case RunOutcome::DiskFull:
        MessageBox("DISK IS FULL", "MORVANE", MB_OK);
        break;
    case RunOutcome::WriteFailed:
        MessageBox(withReason("ファイルの書き込みに失敗しました").c_str(), "MORVANE", MB_OK);
        break;
    case RunOutcome::OpenFailed:
        MessageBox(withReason("ファイルを開けませんでした").c_str(), "MORVANE", MB_OK);
        break;
    case RunOutcome::NoMemory:
        MessageBox("メモリが不足しているため作成できませんでした", "MORVANE", MB_OK);
        break;
    case RunOutcome::Refused:
        MessageBox("設定値が範囲外のため作成できませんでした", "MORVANE", MB_OK);
        break;
    case RunOutcome::None:
        // No run has ended (a stray tick of the run timer): nothing to tell.
        break;
    case RunOutcome::Stopped:
        // Only a caller that asked for the stop gets this; the dialog
        // never asks, so there is nothing it could add.
        break;
    }
}

void CMorvaneDlg::ResetAfterRun() {
    EnableInputs(TRUE);
    m_progress.SendMessage(PBM_SETPOS, 0, 0);
    m_percent.SetWindowText("0");
    m_bytes.SetWindowText("000,000,000");
}

void CMorvaneDlg::OnExit() {
    // No message: a close attempt during a run is simply refused.
    if (RunInProgress())
        return;
    // The run timer is armed exactly while a started run has not been
    // announced. A run that ended since the last check is told now, with
    // the message its check would have shown, before the dialog ends.
    if (KillTimer(RUN_TIMER_ID))
        AnnounceRunEnd();
    CDialogEx::OnCancel();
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
