// Construction, binding, the opening state, colours and the minimised icon
// of the main dialog. The opening sets the default texts through the
// fields themselves, so the change handlers fill GenSettings and the size
// displays exactly as a user's typing would; there is no second place
// where the defaults are computed.
#include "dialog/morvane_dlg.h"

#include <string>

#include "dialog_front/run_front.h"
#include "engine/job_defaults.h"
#include "platform/core/system_io.h"

namespace {

// The colours of the dialog, shared by every control that asks.
CBrush whiteBrush(RGB(255, 255, 255));
CBrush blackBrush(RGB(0, 0, 0));
CBrush greyBrush(RGB(200, 200, 200));

bool IsComputedDisplay(int id) {
    return id == IDC_TEXT_SIZE || id == IDC_CSV_SIZE || id == IDC_BYTES || id == IDC_CSV_RECLEN;
}

// Where an icon of iconExtent pixels goes to sit centred in clientExtent
// pixels: (client - icon + 1) / 2, truncated toward zero, so a client two
// pixels smaller than the icon gives 0, not -1.
int CentredIconOffset(int clientExtent, int iconExtent) {
    return (clientExtent - iconExtent + 1) / 2;
}

bool IsOnWhite(int id) {
    return id == IDC_PERCENT_LABEL || id == IDC_BYTES_LABEL || id == IDC_PERCENT ||
           (id >= IDC_TEXT_DIGITS && id <= IDC_CSV_ALNUM);
}

} // namespace

CMorvaneDlg::CMorvaneDlg(CWnd* pParent) : CDialogEx(IDD_MAIN_DIALOG, pParent) {
    CWinApp* app = AfxGetApp();
    m_hIcon = app ? app->LoadIcon(IDR_MAINFRAME) : nullptr;
}

// The icon is a shared resource icon and the brushes outlive the dialog:
// nothing to release. Only the run record may still point at the displays.
CMorvaneDlg::~CMorvaneDlg() {
    if (RunParam.progress == &m_runDisplays)
        RunParam.progress = nullptr;
}

void CMorvaneDlg::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TEXT_COUNT, m_textCount);
    DDX_Control(pDX, IDC_TEXT_RECLEN, m_textRecLen);
    DDX_Control(pDX, IDC_TEXT_SIZE, m_textSize);
    DDX_Control(pDX, IDC_CSV_COUNT, m_csvCount);
    DDX_Control(pDX, IDC_CSV_FIELDS, m_csvFields);
    DDX_Control(pDX, IDC_CSV_SIZE, m_csvSize);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_BYTES, m_bytes);
    DDX_Control(pDX, IDC_TEXT_PATH, m_textPath);
    DDX_Control(pDX, IDC_CSV_PATH, m_csvPath);
    DDX_Control(pDX, IDC_MAKE_TEXT, m_makeText);
    DDX_Control(pDX, IDOK, m_makeCsv);
    DDX_Control(pDX, IDC_CSV_RECLEN, m_csvRecLen);
    DDX_Control(pDX, IDCANCEL, m_exit);
    DDX_Control(pDX, IDC_PERCENT, m_percent);
    DDX_Control(pDX, IDC_TEXT_DIGITS, m_textDigits);
    DDX_Control(pDX, IDC_TEXT_LETTERS, m_textLetters);
    DDX_Control(pDX, IDC_TEXT_ALNUM, m_textAlnum);
    DDX_Control(pDX, IDC_CSV_DIGITS, m_csvDigits);
    DDX_Control(pDX, IDC_CSV_LETTERS, m_csvLetters);
    DDX_Control(pDX, IDC_CSV_ALNUM, m_csvAlnum);
    DDX_Control(pDX, IDC_CSV_FIELDLEN, m_csvFieldLen);
}

BEGIN_MESSAGE_MAP(CMorvaneDlg, CDialogEx)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_MAKE_TEXT, OnMakeText)
ON_BN_CLICKED(IDOK, OnMakeCsv)
ON_EN_CHANGE(IDC_TEXT_COUNT, OnTextSettingChange)
ON_EN_CHANGE(IDC_TEXT_RECLEN, OnTextSettingChange)
ON_EN_CHANGE(IDC_CSV_COUNT, OnCsvSettingChange)
ON_EN_CHANGE(IDC_CSV_FIELDS, OnCsvSettingChange)
ON_WM_TIMER()
ON_BN_CLICKED(IDCANCEL, OnExit)
ON_WM_CTLCOLOR()
ON_EN_CHANGE(IDC_CSV_FIELDLEN, OnCsvSettingChange)
ON_BN_CLICKED(IDC_TEXT_DIGITS, OnTextMode)
ON_BN_CLICKED(IDC_TEXT_LETTERS, OnTextMode)
ON_BN_CLICKED(IDC_TEXT_ALNUM, OnTextMode)
ON_BN_CLICKED(IDC_CSV_DIGITS, OnCsvMode)
ON_BN_CLICKED(IDC_CSV_LETTERS, OnCsvMode)
ON_BN_CLICKED(IDC_CSV_ALNUM, OnCsvMode)
END_MESSAGE_MAP()

BOOL CMorvaneDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();

    SendMessage(WM_SETICON, ICON_BIG, LPARAM(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, LPARAM(m_hIcon));

    for (CEdit* field : {&m_textCount, &m_textRecLen, &m_csvCount, &m_csvFields, &m_csvFieldLen})
        field->SetLimitText(kNumberFieldChars);

    // Each of the first five raises EN_CHANGE, whose handler recomputes
    // the shape's sizes before the next text is set.
    const auto setNumber = [](CEdit& field, std::int64_t value) {
        field.SetWindowText(std::to_string(value).c_str());
    };
    setNumber(m_textCount, kDefaultRecordCount);
    setNumber(m_textRecLen, kDefaultTextRecordLength);
    setNumber(m_csvCount, kDefaultRecordCount);
    setNumber(m_csvFields, kDefaultCsvFieldCount);
    setNumber(m_csvFieldLen, kDefaultCsvFieldLength);
    m_textPath.SetWindowText(platform::DefaultOutputPath("SAMPLE.txt").c_str());
    m_csvPath.SetWindowText(platform::DefaultOutputPath("SAMPLE.csv").c_str());

    m_textPath.SetLimitText(UINT(kRunPathChars));
    m_csvPath.SetLimitText(UINT(kRunPathChars));

    m_percent.SetWindowText("0");

    RunParam.progress = &m_runDisplays;

    m_bytes.SetWindowText("000,000,000");

    m_makeText.SetFocus();
    m_exit.ShowWindow(SW_HIDE);

    m_textAlnum.SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    m_csvAlnum.SendMessage(BM_SETCHECK, BST_CHECKED, 0);

    // FALSE: the focus stays where it was put, on the TEXT start button.
    return FALSE;
}

void CMorvaneDlg::OnPaint() {
    if (!IsIconic()) {
        CDialogEx::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, WPARAM(static_cast<CDC*>(&dc)), 0);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    dc.DrawIcon(CentredIconOffset(rect.Width(), iconWidth),
                CentredIconOffset(rect.Height(), iconHeight), m_hIcon);
}

// The cursor shown while the minimised dialog is dragged: its own icon.
HCURSOR CMorvaneDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

HBRUSH CMorvaneDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // The default processing leaves the system's colours in the context;
    // its brush is not used, every control gets one of ours.
    (void)CDialogEx::OnCtlColor(pDC, pWnd, nCtlColor);

    if (nCtlColor == CTLCOLOR_DLG)
        return whiteBrush;
    if (nCtlColor != CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        return whiteBrush;
    }
    const int id = pWnd ? pWnd->GetDlgCtrlID() : 0;
    pDC->SetBkMode(TRANSPARENT);
    if (IsComputedDisplay(id)) {
        pDC->SetTextColor(RGB(0, 0, 0));
        return greyBrush;
    }
    if (IsOnWhite(id)) {
        pDC->SetTextColor(RGB(0, 0, 0));
        return whiteBrush;
    }
    // The row captions, and every input edit while a run disables it.
    pDC->SetTextColor(RGB(0, 255, 0));
    return blackBrush;
}
