// What a start command refuses in the field texts themselves, before the
// recompute converts them: the conversion takes the leading digits and
// stops at anything else, so a text that is not plain digits ("１２３" from
// an input method, "0x10", "1e3") would quietly run as another number, and
// a CSV count or field count past what the 32-bit conversion holds would
// run as 2,147,483,647. Each is refused with a message that names the field.
#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>

#include "dialog/morvane_dlg.h"

namespace {

// Room for what the fields can hold (10 characters of up to four bytes).
constexpr int kFieldBytes = 64;

struct FieldRule {
    const CEdit& field;
    const char* notDigits; // the message for a text that is not plain digits
    std::int64_t most;     // the largest value a run takes as it is
    const char* tooLarge;  // the message for a larger one, or null: no limit here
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

bool CMorvaneDlg::CheckFieldTexts(bool textShape) {
    constexpr std::int64_t kInt32Max = INT32_MAX;
    const FieldRule textRules[] = {
        {m_textCount, "レコード件数は半角数字で指定してください", 0, nullptr},
        {m_textRecLen, "レコード長は半角数字で指定してください", 0, nullptr},
    };
    const FieldRule csvRules[] = {
        {m_csvCount, "レコード件数は半角数字で指定してください", kInt32Max,
         "レコード件数は2147483647以下の値を指定してください"},
        {m_csvFields, "項目数は半角数字で指定してください", kInt32Max,
         "項目数は2147483647以下の値を指定してください"},
        // A longer field is refused by the recompute, with its own message.
        {m_csvFieldLen, "項目長は半角数字で指定してください", 0, nullptr},
    };
    for (const FieldRule& rule :
         textShape ? std::span<const FieldRule>(textRules) : std::span<const FieldRule>(csvRules)) {
        char text[kFieldBytes] = {};
        rule.field.GetWindowText(text, kFieldBytes);
        const char* refusal = nullptr;
        if (!IsPlainNumber(text))
            refusal = rule.notDigits;
        else if (rule.tooLarge && TooLarge(text, rule.most))
            refusal = rule.tooLarge;
        if (refusal) {
            MessageBox(refusal, "MORVANE", MB_OK);
            return false;
        }
    }
    return true;
}
