// The template of the main dialog, kept as data the way a resource compiler
// would store it: every control in creation order (which is also the tab
// order, and whose WS_GROUP bits fence the two radio trios), with its place
// and size in dialog units and its full style values. The named style sets
// below are checked against the plain numbers, so a slip in either shows
// at compile time.
#include "platform/dialog_template.h"
#include "res/resource.h"

#include <iterator>

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Captions of the input rows.
constexpr DWORD kCaption = kChild | SS_LEFT | SS_CENTERIMAGE | WS_GROUP;
// Count and length inputs.
constexpr DWORD kNumberEdit =
    kChild | ES_RIGHT | ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Computed displays.
constexpr DWORD kDisplay = kChild | ES_RIGHT | ES_READONLY | ES_AUTOHSCROLL | WS_BORDER;
// Output path inputs.
constexpr DWORD kPathEdit = kChild | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Character-mode radio buttons: neither group nor tab stop of their own.
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
// The two start buttons. Both are default buttons so that Enter starts a
// run rather than closing the dialog, and each opens a group of its own,
// which closes the radio trio placed just before it.
constexpr DWORD kStart = kChild | BS_DEFPUSHBUTTON | BS_MULTILINE | WS_GROUP | WS_TABSTOP;
constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
constexpr DWORD kExit = kChild | BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kProgress = kChild | PBS_SMOOTH | WS_BORDER;
constexpr DWORD kPercent = kChild | ES_RIGHT | ES_READONLY | ES_AUTOHSCROLL;
constexpr DWORD kPercentLabel = kChild | SS_CENTER | SS_CENTERIMAGE | WS_GROUP;
constexpr DWORD kBytes = kChild | ES_CENTER | ES_READONLY | ES_AUTOHSCROLL | WS_BORDER;
constexpr DWORD kBytesLabel = kChild | SS_LEFT | SS_CENTERIMAGE | WS_GROUP;

static_assert(kCaption == 0x50020200);
static_assert(kNumberEdit == 0x50812082);
static_assert(kDisplay == 0x50800882);
static_assert(kPathEdit == 0x50810080);
static_assert(kRadio == 0x50000009);
static_assert(kStart == 0x50032001);
static_assert(kGroupBox == 0x50000007);
static_assert(kExit == 0x50010000);
static_assert(kProgress == 0x50800001);
static_assert(kPercent == 0x50000882);
static_assert(kPercentLabel == 0x50020201);
static_assert(kBytes == 0x50800881);
static_assert(kBytesLabel == 0x50020200);

constexpr DWORD kDialogStyle =
    DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
static_assert(kDialogStyle == 0x90CA00C0);

constexpr const char* kEdit = "EDIT";
constexpr const char* kButton = "BUTTON";
constexpr const char* kStatic = "STATIC";
constexpr const char* kProgressClass = "msctls_progress32";

// The row captions open with an ideographic space (U+3000), part of the text.
const DialogItemTemplate kMainDialogItems[] = {
    // TEXT file
    {IDC_STATIC, kStatic, "　レコード件数", 6, 12, 50, 13, kCaption, WS_EX_STATICEDGE},
    {IDC_TEXT_COUNT, kEdit, "", 61, 12, 65, 13, kNumberEdit, 0},
    {IDC_STATIC, kStatic, "　レコード長", 6, 26, 50, 13, kCaption, WS_EX_STATICEDGE},
    {IDC_TEXT_RECLEN, kEdit, "", 61, 26, 65, 13, kNumberEdit, 0},
    {IDC_STATIC, kStatic, "　データサイズ", 6, 40, 50, 13, kCaption, WS_EX_STATICEDGE},
    {IDC_TEXT_SIZE, kEdit, "", 61, 40, 65, 13, kDisplay, 0},
    {IDC_STATIC, kStatic, "　出力ファイル名", 6, 58, 50, 13, kCaption, WS_EX_STATICEDGE},
    {IDC_TEXT_PATH, kEdit, "", 61, 58, 137, 13, kPathEdit, 0},
    {IDC_TEXT_DIGITS, kButton, "数字", 139, 14, 32, 9, kRadio, 0},
    {IDC_TEXT_LETTERS, kButton, "英字", 139, 28, 32, 9, kRadio, 0},
    {IDC_TEXT_ALNUM, kButton, "英数字", 139, 42, 32, 9, kRadio, 0},
    {IDC_MAKE_TEXT, kButton, "TEXTファイル\n作成", 180, 11, 46, 30, kStart, 0},
    // CSV file
    {IDC_STATIC, kStatic, "　レコード件数", 6, 86, 50, 13, kCaption, WS_EX_STATICEDGE},
    {IDC_CSV_COUNT, kEdit, "", 61, 86, 65, 13, kNumberEdit, 0},
    {IDC_STATIC, kStatic, "　項目数", 6, 100, 50, 13, kCaption, WS_EX_STATICEDGE},
    {IDC_CSV_FIELDS, kEdit, "", 61, 100, 65, 13, kNumberEdit, 0},
    {IDC_STATIC, kStatic, "　項目長", 6, 114, 50, 13, kCaption, WS_EX_STATICEDGE},
    {IDC_CSV_FIELDLEN, kEdit, "", 61, 114, 65, 13, kNumberEdit, 0},
    {IDC_STATIC, kStatic, "　レコード長", 6, 128, 50, 13, kCaption, WS_EX_STATICEDGE},
    {IDC_CSV_RECLEN, kEdit, "", 61, 128, 65, 13, kDisplay, 0},
    {IDC_STATIC, kStatic, "　データサイズ", 6, 142, 50, 13, kCaption, WS_EX_STATICEDGE},
    {IDC_CSV_SIZE, kEdit, "", 61, 142, 65, 13, kDisplay, 0},
    {IDC_STATIC, kStatic, "　出力ファイル名", 6, 159, 50, 13, kCaption, WS_EX_STATICEDGE},
    {IDC_CSV_PATH, kEdit, "", 62, 159, 136, 13, kPathEdit, 0},
    {IDC_CSV_DIGITS, kButton, "数字", 138, 89, 32, 9, kRadio, 0},
    {IDC_CSV_LETTERS, kButton, "英字", 138, 103, 32, 9, kRadio, 0},
    {IDC_CSV_ALNUM, kButton, "英数字", 138, 117, 32, 9, kRadio, 0},
    {IDOK, kButton, "CSVファイル\n作成", 178, 86, 46, 30, kStart, 0},
    // Frames, the hidden exit button and the status row
    {IDC_STATIC, kButton, "", 3, 2, 228, 76, kGroupBox, 0},
    {IDCANCEL, kButton, "終了", 0, 80, 6, 6, kExit, 0},
    {IDC_PROGRESS, kProgressClass, "", 3, 183, 119, 12, kProgress, 0},
    {IDC_PERCENT, kEdit, "", 123, 183, 15, 12, kPercent, WS_EX_CLIENTEDGE},
    {IDC_PERCENT_LABEL, kStatic, "%", 137, 183, 9, 12, kPercentLabel, 0},
    {IDC_BYTES, kEdit, "", 153, 183, 55, 12, kBytes, 0},
    {IDC_BYTES_LABEL, kStatic, "BYTE", 211, 183, 20, 12, kBytesLabel, 0},
    {IDC_STATIC, kButton, "", 132, 8, 42, 46, kGroupBox, 0},
    {IDC_STATIC, kButton, "", 132, 82, 42, 48, kGroupBox, 0},
    {IDC_STATIC, kButton, "", 3, 77, 228, 101, kGroupBox, 0},
};
static_assert(std::size(kMainDialogItems) == 38);

const DialogTemplate kMainDialog = {
    IDD_MAIN_DIALOG,
    kDialogStyle,
    WS_EX_APPWINDOW,
    0,
    0,
    234,
    201,
    "負荷試験用の大容量データを作成",
    "MS UI Gothic",
    9,
    0,
    false,
    1, // DEFAULT_CHARSET
    kMainDialogItems,
    std::size(kMainDialogItems),
};

} // namespace

const DialogTemplate* FindDialogTemplate(UINT id) {
    return id == IDD_MAIN_DIALOG ? &kMainDialog : nullptr;
}
