// The dialog's three run displays as the engine's progress target: the
// progress bar, the percent display and the bytes display; and the
// dialog's taskbar button, which shows the percent with the bar.
#pragma once

#include "engine/run_progress.h"
#include "platform/framework.h"

class RunDisplays final : public RunProgress {
public:
    RunDisplays(CDialog& owner, CProgressCtrl& bar, CEdit& percent, CEdit& bytes)
        : m_owner(owner), m_bar(bar), m_percent(percent), m_bytes(bytes) {}

    // Called on the worker thread. Each update is a synchronous message to
    // the user-interface thread: the bar position (PBM_SETPOS), then the
    // percent as decimal text, then the bytes in digit groups.
    void OnStep(int barPosition, int percent, std::int64_t bytesHandedOver) override;
    // After a success, bar 100, then percent "100"; after any other end
    // both stay where the run got to. The bytes display keeps its last
    // text. (After a stop or a failed write, the dialog's announcement
    // then shows what the file holds.)
    void OnEnd(RunOutcome outcome, int error) override;

private:
    void ShowBarAndPercent(int barPosition, int percent);

    CDialog& m_owner;
    CProgressCtrl& m_bar;
    CEdit& m_percent;
    CEdit& m_bytes;
};
