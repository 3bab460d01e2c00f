// The dialog's boxes, one a subject. The limits the refusals name are
// written from engine/job_defaults.h, where the checks take them from, so
// that a message cannot tell another figure than the one it enforces.
#include "dialog/dialog_boxes.h"

#include <vector>

#include "dialog/morvane_dlg.h"
#include "dialog_front/run_front.h"
#include "engine/digit_groups.h"
#include "engine/job_defaults.h"

namespace {

constexpr char kProgramCaption[] = "MORVANE";

constexpr BoxCaption kProgram = BoxCaption::Program;
constexpr BoxCaption kOutputFile = BoxCaption::OutputFile;

struct Row {
    BoxSubject subject;
    DialogBox box;
};

// Made on first use, after every static of the program is set up.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        // A refused start: the first fault the start command finds.
        {StartFault::CountNotDigits, {"レコード件数は半角数字で指定してください", kProgram, MB_OK}},
        {StartFault::TextLengthNotDigits,
         {"レコード長は半角数字で指定してください", kProgram, MB_OK}},
        {StartFault::FieldCountNotDigits, {"項目数は半角数字で指定してください", kProgram, MB_OK}},
        {StartFault::FieldLengthNotDigits, {"項目長は半角数字で指定してください", kProgram, MB_OK}},
        {StartFault::CountTooLarge,
         {"レコード件数は" + std::to_string(kMaxDialogCsvCount) + "以下の値を指定してください",
          kProgram, MB_OK}},
        {StartFault::FieldCountTooLarge,
         {"項目数は" + std::to_string(kMaxDialogCsvCount) + "以下の値を指定してください", kProgram,
          MB_OK}},
        // Also told by every change of a CSV field that leaves it too long.
        {StartFault::FieldLengthTooLong,
         {"項目長は" + std::to_string(kMaxCsvFieldLength + 1) + "より小さい値を指定してください",
          kProgram, MB_OK}},
        {StartFault::NegativeCount, {"レコード件数は0以上の値を指定してください", kProgram, MB_OK}},
        {StartFault::TextLengthOutOfRange,
         {"レコード長は0から" + std::to_string(kMaxTextRecordLength) + "の範囲で指定してください",
          kProgram, MB_OK}},
        {StartFault::NegativeFieldCount, {"項目数は0以上の値を指定してください", kProgram, MB_OK}},
        {StartFault::NegativeFieldLength, {"項目長は0以上の値を指定してください", kProgram, MB_OK}},
        {StartFault::FileTooLarge,
         {"データサイズが" + DigitGroups(kMaxFileBytes) + "バイトを超えるため作成できません",
          kProgram, MB_OK}},
        {StartFault::NoPath, {"ファイル名が指定されていません", kProgram, MB_OK}},
        {StartFault::PathCharacters, {"ファイル名に使えない文字が含まれています", kProgram, MB_OK}},
        {StartFault::FileBusy, {"このファイルは他のプログラムが使用中です", kProgram, MB_OK}},
        {StartFault::CannotCreate, {"ファイルを作成できませんでした", kProgram, MB_OK}},

        {DialogMoment::WorkerNotStarted, {"作成処理を開始できませんでした", kProgram, MB_OK}},

        // How a run ended.
        {RunOutcome::Success, {"データファイルが作成されました", kOutputFile, MB_OK}},
        {RunOutcome::DiskFull, {"DISK IS FULL", kProgram, MB_OK}},
        {RunOutcome::WriteFailed, {"ファイルの書き込みに失敗しました", kProgram, MB_OK}},
        {RunOutcome::OpenFailed, {"ファイルを開けませんでした", kProgram, MB_OK}},
        {RunOutcome::NoMemory, {"メモリが不足しているため作成できませんでした", kProgram, MB_OK}},
        {RunOutcome::Refused, {"設定値が範囲外のため作成できませんでした", kProgram, MB_OK}},
        {RunOutcome::Stopped, {"作成を中止しました", kOutputFile, MB_OK}},

        {DialogMoment::AskToStop, {"作成を中止しますか？", kProgram, MB_YESNO}},
    };
    return rows;
}

} // namespace

const DialogBox* BoxOf(BoxSubject subject) {
    for (const Row& row : Rows())
        if (row.subject == subject)
            return &row.box;
    return nullptr;
}

int CMorvaneDlg::ShowBox(BoxSubject subject, const std::string& more) {
    const DialogBox* box = BoxOf(subject);
    if (!box)
        return 0;
    const char* caption = box->caption == BoxCaption::Program ? kProgramCaption : RunParam.path;
    return MessageBox((box->text + more).c_str(), caption, box->flags);
}
