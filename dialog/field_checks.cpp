// What a start command refuses in the field texts themselves, before the
// recompute converts them: the conversion takes the leading digits and
// stops at anything else, so a text that is not plain digits ("１２３" from
// an input method, "0x10", "1e3") would quietly run as another number, and
// a CSV count or field count past what the 32-bit conversion holds would
// run as 2,147,483,647. Each is refused with a fault that names the field.
#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>

#include "dialog/morvane_dlg.h"
#include "engine/job_defaults.h"

namespace {

// Room for what the fields can hold: their limit of characters, each of
// up to four bytes, and a zero.
constexpr int kFieldBytes = 64;
static_assert(kFieldBytes > int(kNumberFieldChars) * 4);

struct FieldRule {
    const CEdit& field;
    StartFault notDigits; // the fault of a text that is not plain digits
    std::int64_t most;    // the largest value a run takes as it is
    StartFault tooLarge;  // the fault of a larger one, or None: no limit here
};

// Empty (an empty run, as 0), or ASCII digits after an optional '-' that
// the start command's own range checks then refuse.
bool IsPlainNumber(std::string_view text) {
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    else if (text.empty())
        return true;
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool TooLarge(std::string_view text, std::int64_t most) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return error == std::errc::result_out_of_range || (error == std::errc() && value > most);
}

} // namespace

StartFault CMorvaneDlg::CheckFieldTexts(bool textShape) {
    const FieldRule textRules[] = {
        {m_textCount, StartFault::CountNotDigits, 0, StartFault::None},
        {m_textRecLen, StartFault::TextLengthNotDigits, 0, StartFault::None},
    };
    const FieldRule csvRules[] = {
        {m_csvCount, StartFault::CountNotDigits, kMaxDialogCsvCount, StartFault::CountTooLarge},
        {m_csvFields, StartFault::FieldCountNotDigits, kMaxDialogCsvCount,
         StartFault::FieldCountTooLarge},
        // A longer field is refused by the recompute, with its own fault.
        {m_csvFieldLen, StartFault::FieldLengthNotDigits, 0, StartFault::None},
    };
    for (const FieldRule& rule :
         textShape ? std::span<const FieldRule>(textRules) : std::span<const FieldRule>(csvRules)) {
        char text[kFieldBytes] = {};
        rule.field.GetWindowText(text, kFieldBytes);
        if (!IsPlainNumber(text))
            return rule.notDigits;
        if (rule.tooLarge != StartFault::None && TooLarge(text, rule.most))
            return rule.tooLarge;
    }
    return StartFault::None;
}
