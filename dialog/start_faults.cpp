// The start command's messages, one a fault. The limits they name are
// written from engine/job_defaults.h, where the checks take them from, so
// that a message cannot tell another figure than the one it enforces.
#include "dialog/start_faults.h"

#include <string>
#include <vector>

#include "engine/digit_groups.h"
#include "engine/job_defaults.h"

namespace {

struct FaultText {
    StartFault fault;
    std::string text;
};

// Made on first use, after every static of the program is set up.
const std::vector<FaultText>& FaultTexts() {
    static const std::vector<FaultText> texts = {
        {StartFault::CountNotDigits, "レコード件数は半角数字で指定してください"},
        {StartFault::TextLengthNotDigits, "レコード長は半角数字で指定してください"},
        {StartFault::FieldCountNotDigits, "項目数は半角数字で指定してください"},
        {StartFault::FieldLengthNotDigits, "項目長は半角数字で指定してください"},
        {StartFault::CountTooLarge,
         "レコード件数は" + std::to_string(kMaxDialogCsvCount) + "以下の値を指定してください"},
        {StartFault::FieldCountTooLarge,
         "項目数は" + std::to_string(kMaxDialogCsvCount) + "以下の値を指定してください"},
        {StartFault::FieldLengthTooLong,
         "項目長は" + std::to_string(kMaxCsvFieldLength + 1) + "より小さい値を指定してください"},
        {StartFault::NegativeCount, "レコード件数は0以上の値を指定してください"},
        {StartFault::TextLengthOutOfRange,
         "レコード長は0から" + std::to_string(kMaxTextRecordLength) + "の範囲で指定してください"},
        {StartFault::NegativeFieldCount, "項目数は0以上の値を指定してください"},
        {StartFault::NegativeFieldLength, "項目長は0以上の値を指定してください"},
        {StartFault::FileTooLarge,
         "データサイズが" + DigitGroups(kMaxFileBytes) + "バイトを超えるため作成できません"},
        {StartFault::NoPath, "ファイル名が指定されていません"},
        {StartFault::PathCharacters, "ファイル名に使えない文字が含まれています"},
        {StartFault::FileBusy, "このファイルは他のプログラムが書き込み中です"},
        {StartFault::CannotCreate, "ファイルを作成できませんでした"},
    };
    return texts;
}

} // namespace

const char* StartFaultText(StartFault fault) {
    for (const FaultText& entry : FaultTexts())
        if (entry.fault == fault)
            return entry.text.c_str();
    return "";
}
