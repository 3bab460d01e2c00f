// The live size calculation. Every recompute starts afresh from the field
// texts, so GenSettings always says what the fields show; a start command
// runs the same recompute once more just before a run. Values are stored
// as converted (the start commands decide what a run may take); only the
// CSV field length is refused here, because no display could show a field
// that a run will never build. Its two displays then go blank rather than
// keep the last accepted figures beside the refused field, as if those
// still held, or show the figures of a file that can never be made.
#include <cstdint>

#include "dialog/morvane_dlg.h"
#include "dialog_front/gen_settings.h"
#include "engine/digit_groups.h"
#include "engine/job.h"
#include "engine/number_text.h"
#include "platform/core/crt.h"

namespace {
// Room for the leading digits the conversion reads (at most the field's
// limit of characters) and a zero, with plenty to spare.
constexpr int kFieldBuffer = 32;
static_assert(kFieldBuffer > int(kNumberFieldChars));
} // namespace

void CMorvaneDlg::RecalcTextSize() {
    char countText[kFieldBuffer];
    char lengthText[kFieldBuffer];
    m_textCount.GetWindowText(countText, kFieldBuffer);
    m_textRecLen.GetWindowText(lengthText, kFieldBuffer);

    StoreJob(Job::Text(platform::Atoi64(countText), platform::Atoi64(lengthText),
                       GenSettings.textMode.load()),
             GenSettings);

    // A zero count or length shows the bare "0", whatever the product.
    if (GenSettings.textRecordLength == 0 || GenSettings.textRecordCount == 0)
        m_textSize.SetWindowText("0");
    else
        m_textSize.SetWindowText(FormatUnitGroups(FormatDigitGroups(GenSettings.textDataSize)));
}

bool CMorvaneDlg::RecalcCsvSize() {
    const StartFault fault = RecomputeCsvSize();
    if (fault != StartFault::None) {
        ShowBox(fault);
        return false;
    }
    return true;
}

StartFault CMorvaneDlg::RecomputeCsvSize() {
    char countText[kFieldBuffer];
    char fieldsText[kFieldBuffer];
    char lengthText[kFieldBuffer];
    m_csvCount.GetWindowText(countText, kFieldBuffer);
    m_csvFields.GetWindowText(fieldsText, kFieldBuffer);
    m_csvFieldLen.GetWindowText(lengthText, kFieldBuffer);

    const Job job =
        Job::Csv(platform::SaturatingAtoi(countText), platform::SaturatingAtoi(fieldsText),
                 platform::SaturatingAtoi(lengthText), GenSettings.csvMode.load());
    // Stored before the check, and kept whatever it decides.
    StoreJobShape(job, GenSettings);
    if (job.RunFault() == JobFault::FieldLengthTooLong) {
        m_csvRecLen.SetWindowText("");
        m_csvSize.SetWindowText("");
        return StartFault::FieldLengthTooLong;
    }
    StoreJob(job, GenSettings);

    if (GenSettings.csvRecordCount != 0 && GenSettings.csvFieldCount != 0) {
        // The record length must be in its display before the digit-group
        // buffer is used again for the data size.
        m_csvRecLen.SetWindowText(FormatDigitGroups(GenSettings.csvRecordLength));
        m_csvSize.SetWindowText(FormatUnitGroups(FormatDigitGroups(GenSettings.csvDataSize)));
    } else {
        m_csvRecLen.SetWindowText("0");
        m_csvSize.SetWindowText("0");
    }
    return StartFault::None;
}

void CMorvaneDlg::OnTextSettingChange() {
    RecalcTextSize();
}

void CMorvaneDlg::OnCsvSettingChange() {
    (void)RecalcCsvSize();
}
