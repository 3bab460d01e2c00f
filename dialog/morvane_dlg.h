// The program's one window: a modal dialog that sets up a TEXT or CSV
// file, shows what its settings amount to, starts the run on a worker
// thread and watches it until it can announce how the run ended.
#pragma once

#include <string>

#include "dialog/dialog_boxes.h"
#include "dialog/run_displays.h"
#include "dialog/start_faults.h"
#include "platform/framework.h"
#include "res/resource.h"

// The timer that watches a run.
constexpr UINT_PTR RUN_TIMER_ID = 100;
// The most characters a count or length field takes. (The path fields
// take kRunPathChars, the run record's limit: dialog_front/run_front.h.)
constexpr UINT kNumberFieldChars = 10;

class CMorvaneDlg : public CDialogEx {
public:
    explicit CMorvaneDlg(CWnd* pParent = nullptr);
    ~CMorvaneDlg() override;

    enum { IDD = IDD_MAIN_DIALOG };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // Painting and colours.
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    // Size calculation.
public:
    void RecalcTextSize();
    bool RecalcCsvSize();

protected:
    void OnTextSettingChange();
    void OnCsvSettingChange();

    // Run control.
    void OnMakeText();
    void OnMakeCsv();
    void OnTimer(UINT_PTR nIDEvent);
    void OnExit();
    // The window is gone but a run may still write: the dialog ends as the
    // exit command would, once no run writes.
    void OnWindowLost() override;
    void OnTextMode();
    void OnCsvMode();
    void EnableInputs(BOOL enable);

    HICON m_hIcon;
    CEdit m_textCount;
    CEdit m_textRecLen;
    CEdit m_textSize;
    CEdit m_csvCount;
    CEdit m_csvFields;
    CEdit m_csvSize;
    CProgressCtrl m_progress;
    CEdit m_bytes;
    CEdit m_textPath;
    CEdit m_csvPath;
    CButton m_makeText;
    CButton m_makeCsv;
    CEdit m_csvRecLen;
    CButton m_exit;
    CEdit m_percent;
    CButton m_textDigits;
    CButton m_textLetters;
    CButton m_textAlnum;
    CButton m_csvDigits;
    CButton m_csvLetters;
    CButton m_csvAlnum;
    CEdit m_csvFieldLen;
    // The run's progress target; after the three displays it refers to.
    RunDisplays m_runDisplays{*this, m_progress, m_percent, m_bytes};

    DECLARE_MESSAGE_MAP()

private:
    // The steps the two start commands share; textShape picks the TEXT
    // recompute, path field and worker, otherwise the CSV ones.
    void StartRun(bool textShape);
    // The start command's checks, in their order, up to creating and
    // closing the file (the last of them, so that a refused start touches
    // no file): the first fault found, with the path field's whole text
    // in path (pathSize bytes).
    StartCheck CheckStart(bool textShape, char* path, int pathSize);
    // The first count or length text of the shape, in field order, that a
    // run would not take as the number it shows, as the fault that names
    // the field; None when every text is one.
    StartFault CheckFieldTexts(bool textShape);
    // The CSV recompute without its message: the refused field length's
    // fault (FieldLengthTooLong), or None.
    StartFault RecomputeCsvSize();
    // Tells the user how the run that has just ended went: one message,
    // chosen by RunState.outcome.
    void AnnounceRunEnd();
    // After a failed write whose file's size is known: the line that
    // tells what the file holds, to end the failure's message with; ""
    // otherwise.
    std::string BytesInFileLine();
    // The bytes the file of the run that has just ended holds, after a
    // stop or a failed write; -1 when that cannot be told (a device) or
    // the run ended otherwise.
    static std::int64_t BytesInFileAfterRun(RunOutcome outcome);
    // The bar, the percent and the bytes display (and the taskbar
    // button's value) for a file that holds bytes of the run's job: the
    // share of the job's records it holds whole, 100 only for all of its
    // bytes.
    void ShowFileShare(std::int64_t bytes);
    // The message of AnnounceRunEnd.
    void ShowRunEnd();
    // Back to the idle face: inputs enabled, bar 0, percent "0", bytes
    // "000,000,000".
    void ResetAfterRun();

    // Asks whether to stop the run that writes; Yes asks the run to end
    // on a whole record.
    void AskToStopRun();

    // Shows the box of subject with more after its text, and returns the
    // button pressed; 0 when the subject shows no box.
    int ShowBox(BoxSubject subject, const std::string& more = "");

    // Set when the window was destroyed from outside: the next end of a
    // run ends the dialog after its announcement.
    bool m_windowLost = false;
    // While the stop question is open, the run's end waits to be told.
    bool m_askingStop = false;
    // The bytes of one record of the current run, CR LF included, to
    // tell a stopped run's whole records.
    std::int64_t m_runRecordBytes = 0;
    // The current run's record count and the bytes of its whole file.
    std::int64_t m_runRecords = 0;
    std::int64_t m_runFileBytes = 0;
};
