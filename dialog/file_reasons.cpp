// The dialog's reasons, one a cause. The causes are decided by the
// platform from the system's own report (on Windows its error code, not
// only errno), so that a folder is told as a folder on every system.
#include "dialog/file_reasons.h"

namespace {

using platform::FileFault;

struct Reason {
    FileFault fault;
    const char* text;
};

constexpr Reason kReasons[] = {
    {FileFault::NoFolder, "指定したフォルダーがありません"},
    {FileFault::IsFolder, "フォルダーが指定されています"},
    {FileFault::NoPermission, "書き込む権限がありません"},
    {FileFault::ReadOnlyFile, "読み取り専用のファイルです"},
    {FileFault::ReadOnlyMedium, "読み取り専用のドライブです"},
    {FileFault::DiskFull, "ディスクの空き容量が足りません"},
    {FileFault::NameTooLong, "ファイル名が長すぎます"},
    {FileFault::NameNotAllowed, "この名前はファイル名に使えません"},
    // The dialog refuses a console by its name before this could come.
    {FileFault::Console, "この名前はファイル名に使えません"},
    {FileFault::Busy, "他のプログラムが使用中です"},
};

} // namespace

std::string FileReasonText(const platform::SystemError& failure, const char* path) {
    const FileFault fault = platform::FaultOf(failure, path);
    for (const Reason& reason : kReasons)
        if (reason.fault == fault)
            return reason.text;
    return platform::SystemErrorText(failure);
}
