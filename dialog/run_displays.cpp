// The worker sets the displays itself, from its own thread, through the
// platform's synchronous sends, so the user sees each step as the run takes
// it and the worker never runs ahead of what is shown. How the run ended is
// not shown here: the completion timer announces it from RunState.
#include "dialog/run_displays.h"

#include "engine/digit_groups.h"
#include "platform/core/crt.h"

void RunDisplays::ShowBarAndPercent(int barPosition, int percent) {
    m_bar.SendMessage(PBM_SETPOS, WPARAM(barPosition), 0);
    char text[32];
    m_percent.SetWindowText(platform::I64toa(percent, text));
    m_owner.SetProgressBarValue(percent, 100);
}

void RunDisplays::OnStep(int barPosition, int percent, std::int64_t bytesHandedOver) {
    ShowBarAndPercent(barPosition, percent);
    // This is the worker's thread: the static text of the one-argument
    // form belongs to the dialog's own thread, which may be using it.
    char text[kDigitGroupsChars];
    m_bytes.SetWindowText(FormatDigitGroups(bytesHandedOver, text));
}

void RunDisplays::OnEnd(RunOutcome outcome, int) {
    // A run that did not make its whole file, stopped or failed, keeps the
    // bar where it got to: a full bar would say the file was made whole.
    if (outcome != RunOutcome::Success)
        return;
    ShowBarAndPercent(100, 100);
}
