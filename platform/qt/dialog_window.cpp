// Dialogs and their controls on Qt Widgets. The program's code only sees
// CWnd objects and window messages; this file turns a template into
// widgets and turns Qt's signals and events back into the messages the
// program's message map expects (WM_COMMAND, WM_CTLCOLOR*, WM_TIMER,
// WM_PAINT), with the Windows rules the program depends on: Enter never
// ends the dialog by itself, Esc and the close box always issue IDCANCEL,
// radio buttons are exclusive only within their WS_GROUP group, and tab
// stops follow the template order.
#include "platform/qt/dialog_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_access.h"
#include "platform/qt/qt_private.h"

namespace {

std::vector<std::unique_ptr<QtWindowHandle>>& RetiredHandles() {
    static std::vector<std::unique_ptr<QtWindowHandle>> handles;
    return handles;
}

unsigned g_timerSpeedup = 1;

QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF ToColorRef(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}

// Copies text as WM_GETTEXT does: at most size - 1 bytes, cut before a
// character that would not fit whole, then a zero.
LRESULT CopyText(const QString& text, WPARAM size, LPARAM buffer) {
    if (size == 0 || buffer == 0)
        return 0;
    const QByteArray bytes = text.toUtf8();
    std::size_t n = std::min<std::size_t>(std::size_t(bytes.size()), std::size_t(size - 1));
    while (n > 0 && n < std::size_t(bytes.size()) && (uchar(bytes[qsizetype(n)]) & 0xC0) == 0x80)
        --n;
    char* out = reinterpret_cast<char*>(buffer);
    std::memcpy(out, bytes.constData(), n);
    out[n] = '\0';
    return LRESULT(n);
}

QString TextArg(LPARAM lParam) {
    return lParam ? QString::fromUtf8(reinterpret_cast<const char*>(lParam)) : QString();
}

bool IsColourMessage(UINT message) {
    return message == WM_CTLCOLOREDIT || message == WM_CTLCOLORBTN || message == WM_CTLCOLORDLG ||
           message == WM_CTLCOLORSTATIC;
}

// Colour types are the colour messages' distance from WM_CTLCOLORMSGBOX.
UINT ColourType(UINT message) {
    return message - 0x0132;
}

} // namespace

// --- Handles --------------------------------------------------------------

QtWindowHandle::QtWindowHandle(Kind kind, int id, DWORD style, DWORD exStyle, QWidget* widget,
                               DialogWindow* owner)
    : m_kind(kind), m_id(id), m_style(style), m_exStyle(exStyle), m_widget(widget), m_owner(owner) {
    m_wrapper.Attach(this);
}

void QtWindowHandle::Retire() {
    m_widget = nullptr;
    m_owner = nullptr;
}

LRESULT QtWindowHandle::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return OnGuiThread([&]() -> LRESULT {
        if (!m_widget || !m_owner)
            return 0;
        if (m_kind == Kind::Dialog)
            return m_owner->dialog()->WindowProc(message, wParam, lParam);
        return HandleHere(message, wParam, lParam);
    });
}

LRESULT QtWindowHandle::HandleHere(UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* w = m_widget;
    if (!w)
        return 0;
    switch (message) {
    case WM_SETTEXT: {
        const QString text = TextArg(lParam);
        switch (m_kind) {
        case Kind::Dialog:
            w->setWindowTitle(text);
            break;
        case Kind::Edit:
            static_cast<QLineEdit*>(w)->setText(text);
            // A set text shows from its start, caret at the beginning.
            static_cast<QLineEdit*>(w)->setCursorPosition(0);
            // Windows reports a change even when the text stays the same.
            if (m_owner)
                m_owner->command(m_id, EN_CHANGE, this);
            break;
        case Kind::PushButton:
        case Kind::Radio:
            static_cast<QAbstractButton*>(w)->setText(text);
            break;
        case Kind::GroupBox:
            static_cast<QGroupBox*>(w)->setTitle(text);
            break;
        case Kind::Static:
            static_cast<QLabel*>(w)->setText(text);
            break;
        case Kind::Progress:
            break;
        }
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        QString text;
        switch (m_kind) {
        case Kind::Dialog:
            text = w->windowTitle();
            break;
        case Kind::Edit:
            text = static_cast<QLineEdit*>(w)->text();
            break;
        case Kind::PushButton:
        case Kind::Radio:
            text = static_cast<QAbstractButton*>(w)->text();
            break;
        case Kind::GroupBox:
            text = static_cast<QGroupBox*>(w)->title();
            break;
        case Kind::Static:
            text = static_cast<QLabel*>(w)->text();
            break;
        case Kind::Progress:
            break;
        }
        if (message == WM_GETTEXTLENGTH)
            return LRESULT(text.toUtf8().size());
        return CopyText(text, wParam, lParam);
    }
    case EM_LIMITTEXT:
        if (m_kind == Kind::Edit) {
            const int limit = wParam == 0 || wParam > WPARAM(std::numeric_limits<int>::max())
                                  ? std::numeric_limits<int>::max()
                                  : int(wParam);
            // Qt re-sets the text on a new limit, which moves the caret to
            // the end; a limit leaves the caret where it was on Windows.
            auto* edit = static_cast<QLineEdit*>(w);
            const int caret = edit->cursorPosition();
            edit->setMaxLength(limit);
            edit->setCursorPosition(caret);
        }
        return 0;
    case BM_GETCHECK:
        if (m_kind == Kind::Radio)
            return static_cast<QAbstractButton*>(w)->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        return BST_UNCHECKED;
    case BM_SETCHECK:
        if (m_kind == Kind::Radio) {
            auto* button = static_cast<QAbstractButton*>(w);
            // An exclusive group refuses to uncheck its checked button, but
            // BM_SETCHECK may; the group steps aside for that moment.
            QButtonGroup* group = button->group();
            const bool exclusive = group && group->exclusive();
            if (exclusive && wParam == BST_UNCHECKED)
                group->setExclusive(false);
            button->setChecked(wParam == BST_CHECKED);
            if (exclusive && wParam == BST_UNCHECKED)
                group->setExclusive(true);
        }
        return 0;
    case PBM_SETRANGE:
        if (m_kind == Kind::Progress) {
            auto* bar = static_cast<QProgressBar*>(w);
            const LRESULT previous = MAKELPARAM(bar->minimum(), bar->maximum());
            const int low = LOWORD(WPARAM(lParam));
            const int high = HIWORD(WPARAM(lParam));
            const int pos = bar->value();
            bar->setRange(low, high);
            bar->setValue(std::clamp(pos, low, std::max(low, high)));
            return previous;
        }
        return 0;
    case PBM_SETPOS:
        if (m_kind == Kind::Progress) {
            auto* bar = static_cast<QProgressBar*>(w);
            const int previous = bar->value();
            bar->setValue(std::clamp(int(wParam), bar->minimum(), bar->maximum()));
            return previous;
        }
        return 0;
    case PBM_GETPOS:
        return m_kind == Kind::Progress ? static_cast<QProgressBar*>(w)->value() : 0;
    case PBM_GETRANGE:
        if (m_kind == Kind::Progress) {
            auto* bar = static_cast<QProgressBar*>(w);
            return wParam ? bar->minimum() : bar->maximum();
        }
        return 0;
    default:
        return 0;
    }
}

BOOL QtWindowHandle::Enable(BOOL enable) {
    return OnGuiThread([&]() -> BOOL {
        if (!m_widget)
            return FALSE;
        const bool wasDisabled = !m_widget->isEnabled();
        m_widget->setEnabled(enable != FALSE);
        // Edits ask for other colours when disabled, so ask again.
        if (wasDisabled == (enable != FALSE) && m_owner && m_kind != Kind::Dialog)
            m_owner->applyColours(this);
        return wasDisabled ? TRUE : FALSE;
    });
}

BOOL QtWindowHandle::Show(int command) {
    return OnGuiThread([&]() -> BOOL {
        if (!m_widget)
            return FALSE;
        const bool wasVisible = !m_widget->isHidden();
        m_widget->setVisible(command != SW_HIDE);
        return wasVisible ? TRUE : FALSE;
    });
}

void QtWindowHandle::Focus() {
    OnGuiThread([&] {
        if (!m_widget)
            return;
        if (m_kind == Kind::Dialog)
            m_widget->activateWindow();
        else
            m_widget->setFocus(Qt::OtherFocusReason);
    });
}

BOOL QtWindowHandle::IsEnabled() const {
    return OnGuiThread([&]() -> BOOL { return m_widget && m_widget->isEnabled(); });
}

BOOL QtWindowHandle::IsVisible() const {
    return OnGuiThread([&]() -> BOOL { return m_widget && m_widget->isVisible(); });
}

// --- Edit -----------------------------------------------------------------

void EditWidget::keyPressEvent(QKeyEvent* event) {
    const bool chord =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (m_numberOnly && !isReadOnly() && !chord && !event->matches(QKeySequence::Paste)) {
        const QString text = event->text();
        const bool refused = std::any_of(text.begin(), text.end(), [](QChar c) {
            return c.isPrint() && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        });
        if (refused) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

// --- Dialog window --------------------------------------------------------

DialogWindow::DialogWindow(CDialog* dialog, const DialogTemplate& t)
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      m_dialog(dialog) {
    EnsureClassicLook();
    setSizeGripEnabled(false);
    setWindowTitle(QString::fromUtf8(t.caption ? t.caption : ""));

    QFont font(QString::fromUtf8(t.fontFace ? t.fontFace : ""));
    if (t.pointSize > 0)
        font.setPointSize(t.pointSize);
    if (t.weight > 0)
        font.setWeight(QFont::Weight(std::clamp(t.weight, 1, 1000)));
    font.setItalic(t.italic);
    setFont(font);

    const DialogBaseUnits base = DialogBaseUnitsOf(font);
    const QRect client = DialogUnitsToPixels(QRect(0, 0, t.cx, t.cy), base);
    setFixedSize(client.size());

    m_self = new QtWindowHandle(QtWindowHandle::Kind::Dialog, 0, t.style, t.exStyle, this, this);
    m_dialog->Attach(m_self);
    applyColours(m_self);

    // Groups run from one WS_GROUP control up to the next.
    int group = 0;
    for (std::size_t i = 0; i < t.itemCount; ++i) {
        const DialogItemTemplate& item = t.items[i];
        if (item.style & WS_GROUP)
            ++group;
        createControl(item, group);
    }
    // Group boxes are drawn under everything and let clicks through.
    for (QtWindowHandle* h : m_controls)
        if (h->kind() == QtWindowHandle::Kind::GroupBox)
            h->widget()->lower();
}

DialogWindow::~DialogWindow() {
    detachAll();
}

void DialogWindow::createControl(const DialogItemTemplate& item, int group) {
    using Kind = QtWindowHandle::Kind;
    const QByteArray cls = QByteArray(item.windowClass ? item.windowClass : "").toUpper();
    const QString text = QString::fromUtf8(item.text ? item.text : "");
    const DWORD style = item.style;
    const bool tabStop = style & WS_TABSTOP;
    QWidget* widget = nullptr;
    Kind kind = Kind::Static;
    Qt::FocusPolicy untabbed = Qt::ClickFocus;

    if (cls == "EDIT") {
        kind = Kind::Edit;
        auto* edit = new EditWidget(this, style & ES_NUMBER);
        edit->setText(text);
        Qt::Alignment align = Qt::AlignLeft;
        if ((style & 0x3) == ES_RIGHT)
            align = Qt::AlignRight;
        else if ((style & 0x3) == ES_CENTER)
            align = Qt::AlignHCenter;
        edit->setAlignment(align | Qt::AlignVCenter);
        edit->setReadOnly(style & ES_READONLY);
        edit->setFrame((style & WS_BORDER) || (item.exStyle & WS_EX_CLIENTEDGE));
        widget = edit;
    } else if (cls == "BUTTON") {
        const DWORD type = style & BS_TYPEMASK;
        if (type == BS_AUTORADIOBUTTON) {
            kind = Kind::Radio;
            auto* radio = new QRadioButton(text, this);
            // Exclusivity comes from the WS_GROUP group, not from siblinghood.
            radio->setAutoExclusive(false);
            QButtonGroup*& buttons = m_radioGroups[group];
            if (!buttons) {
                buttons = new QButtonGroup(this);
                buttons->setExclusive(true);
            }
            buttons->addButton(radio);
            widget = radio;
        } else if (type == BS_GROUPBOX) {
            kind = Kind::GroupBox;
            auto* box = new QGroupBox(text, this);
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget = box;
            untabbed = Qt::NoFocus;
        } else {
            kind = Kind::PushButton;
            auto* button = new QPushButton(text, this);
            // Enter is the dialog's business, never the button's.
            button->setAutoDefault(false);
            button->setDefault(false);
            widget = button;
        }
    } else if (cls == "MSCTLS_PROGRESS32") {
        kind = Kind::Progress;
        auto* bar = new QProgressBar(this);
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        widget = bar;
        untabbed = Qt::NoFocus;
    } else {
        kind = Kind::Static;
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        Qt::Alignment align = (style & 0x3) == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
        align |= (style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
        label->setAlignment(align);
        if (item.exStyle & WS_EX_STATICEDGE) {
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setLineWidth(1);
        }
        widget = label;
        untabbed = Qt::NoFocus;
    }

    widget->setFocusPolicy(tabStop ? Qt::StrongFocus : untabbed);
    widget->setGeometry(
        DialogUnitsToPixels(QRect(item.x, item.y, item.cx, item.cy), DialogBaseUnitsOf(font())));
    widget->setEnabled(!(style & WS_DISABLED));
    if (!(style & WS_VISIBLE))
        widget->setHidden(true);

    auto* handle = new QtWindowHandle(kind, item.id, style, item.exStyle, widget, this);
    m_controls.push_back(handle);

    if (kind == Kind::Edit) {
        connect(static_cast<QLineEdit*>(widget), &QLineEdit::textEdited, this,
                [this, handle] { command(handle->ControlId(), EN_CHANGE, handle); });
    } else if (kind == Kind::PushButton || kind == Kind::Radio) {
        connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, this,
                [this, handle] { command(handle->ControlId(), BN_CLICKED, handle); });
    }
    applyColours(handle);
}

QtWindowHandle* DialogWindow::control(int id) const {
    for (QtWindowHandle* h : m_controls)
        if (h->ControlId() == id)
            return h;
    return nullptr;
}

QtWindowHandle* DialogWindow::handleOfWidget(const QWidget* widget) const {
    for (QtWindowHandle* h : m_controls)
        if (h->widget() == widget)
            return h;
    return nullptr;
}

void DialogWindow::command(int id, UINT code, QtWindowHandle* control) {
    m_dialog->WindowProc(WM_COMMAND, MAKEWPARAM(id, int(code)),
                         LPARAM(static_cast<WindowHandle*>(control)));
}

void DialogWindow::applyColours(QtWindowHandle* handle) {
    using Kind = QtWindowHandle::Kind;
    QWidget* w = handle->widget();
    if (!w)
        return;
    UINT message = 0;
    switch (handle->kind()) {
    case Kind::Dialog:
        message = WM_CTLCOLORDLG;
        break;
    case Kind::Edit:
        message = (handle->style() & ES_READONLY) || !w->isEnabled() ? WM_CTLCOLORSTATIC
                                                                     : WM_CTLCOLOREDIT;
        break;
    case Kind::PushButton:
        message = WM_CTLCOLORBTN;
        break;
    case Kind::Radio:
    case Kind::GroupBox:
    case Kind::Static:
        message = WM_CTLCOLORSTATIC;
        break;
    case Kind::Progress:
        return; // a progress bar draws in its own colours
    }

    const QPalette system = QApplication::palette();
    CDC dc;
    dc.ResetToDefaults(ToColorRef(system.color(QPalette::WindowText)));
    CWnd* asking =
        handle->kind() == Kind::Dialog ? static_cast<CWnd*>(m_dialog) : handle->wrapper();
    const auto brush = HBRUSH(m_dialog->WindowProc(message, WPARAM(&dc), LPARAM(asking)));

    // Start from nothing of our own, so an answer that no longer sets a
    // colour gives the widget back the one it inherits.
    QPalette palette = w->palette();
    palette.setResolveMask(0);
    const bool fills = handle->kind() != Kind::PushButton && handle->kind() != Kind::GroupBox;
    static const QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive,
                                                  QPalette::Disabled};
    for (QPalette::ColorGroup g : groups) {
        if (brush && fills) {
            const QColor fill = ToQColor(BrushColor(brush));
            palette.setColor(g, QPalette::Window, fill);
            palette.setColor(g, QPalette::Base, fill);
        }
        if (dc.TextColorSet()) {
            const QColor text = ToQColor(dc.GetTextColor());
            palette.setColor(g, QPalette::WindowText, text);
            palette.setColor(g, QPalette::Text, text);
        }
    }
    w->setPalette(palette);
    if (brush && fills) {
        // Buttons fill with their Button role by default; a radio button's
        // background is the brush's, like a static text's.
        if (handle->kind() == Kind::Radio)
            w->setBackgroundRole(QPalette::Window);
        w->setAutoFillBackground(true);
    }
}

void DialogWindow::focusFirstTabStop() {
    for (QtWindowHandle* h : m_controls) {
        QWidget* w = h->widget();
        if ((h->style() & WS_TABSTOP) && w && !w->isHidden() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void DialogWindow::centreOnScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

LRESULT DialogWindow::defaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETICON: {
        HICON& slot = wParam == ICON_BIG ? m_bigIcon : m_smallIcon;
        const HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        HICON shown = m_bigIcon ? m_bigIcon : m_smallIcon;
        setWindowIcon(shown ? shown->icon : QIcon());
        return LRESULT(previous);
    }
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return m_self->HandleHere(message, wParam, lParam);
    default:
        return 0;
    }
}

UINT_PTR DialogWindow::setTimer(UINT_PTR id, UINT elapse) {
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this,
                [this, id] { m_dialog->WindowProc(WM_TIMER, WPARAM(id), 0); });
    }
    const unsigned factor = g_timerSpeedup ? g_timerSpeedup : 1;
    timer->start(int(std::max<UINT>(1, elapse / factor)));
    return id ? id : 1;
}

BOOL DialogWindow::killTimer(UINT_PTR id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end() || !it->second->isActive())
        return FALSE;
    it->second->stop();
    return TRUE;
}

void DialogWindow::endWith(int result) {
    m_ending = true;
    QDialog::done(result);
    m_ending = false;
}

void DialogWindow::detachAll() {
    for (auto& [id, timer] : m_timers)
        timer->stop();
    for (CWnd* member : m_bound)
        member->Detach();
    m_bound.clear();
    if (m_self) {
        if (m_dialog && m_dialog->GetSafeHwnd() == m_self)
            m_dialog->Detach();
        m_self->Retire();
        RetiredHandles().emplace_back(m_self);
        m_self = nullptr;
    }
    for (QtWindowHandle* h : m_controls) {
        h->Retire();
        RetiredHandles().emplace_back(h);
    }
    m_controls.clear();
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_F4 && mods == Qt::AltModifier) {
        command(IDCANCEL, BN_CLICKED, control(IDCANCEL));
        return;
    }
    if (mods == Qt::NoModifier && key == Qt::Key_Escape) {
        command(IDCANCEL, BN_CLICKED, control(IDCANCEL));
        return;
    }
    if ((mods == Qt::NoModifier || mods == Qt::ShiftModifier) &&
        (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // The focused push button's command, otherwise the default id.
        QtWindowHandle* focused = handleOfWidget(focusWidget());
        const int id = focused && focused->kind() == QtWindowHandle::Kind::PushButton
                           ? focused->ControlId()
                           : IDOK;
        QtWindowHandle* target = control(id);
        if (target && !target->widget()->isEnabled())
            return;
        command(id, BN_CLICKED, target);
        return;
    }
    // Not QDialog's own handling, which would end the dialog.
    QWidget::keyPressEvent(event);
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    if (m_ending) {
        event->accept();
        return;
    }
    event->ignore();
    command(IDCANCEL, BN_CLICKED, control(IDCANCEL));
}

void DialogWindow::paintEvent(QPaintEvent*) {
    m_dialog->WindowProc(WM_PAINT, 0, 0);
}

void DialogWindow::reject() {
    command(IDCANCEL, BN_CLICKED, control(IDCANCEL));
}

void DialogWindow::accept() {
    command(IDOK, BN_CLICKED, control(IDOK));
}

// --- CDialog --------------------------------------------------------------

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent) {}

CDialog::~CDialog() {
    DestroyWindow();
}

BOOL CDialog::Create() {
    return CreateFromTemplate(false);
}

BOOL CDialog::CreateFromTemplate(bool modal) {
    if (m_window)
        return TRUE;
    const DialogTemplate* t = FindDialogTemplate(m_templateId);
    if (!t || !QApplication::instance())
        return FALSE;
    m_ended = false;
    m_endResult = 0;
    m_window = new DialogWindow(this, *t);
    // Modality must be set before the window is first shown.
    if (modal)
        m_window->setWindowModality(Qt::ApplicationModal);
    m_window->centreOnScreen();
    if (OnInitDialog() && m_window)
        m_window->focusFirstTabStop();
    if (m_window && (t->style & WS_VISIBLE) && !m_ended)
        m_window->show();
    return m_window != nullptr;
}

INT_PTR CDialog::DoModal() {
    if (!CreateFromTemplate(true))
        return -1;
    if (!m_ended)
        m_window->exec();
    const int result = GetEndResult();
    DestroyWindow();
    return result;
}

void CDialog::DestroyWindow() {
    if (!m_window)
        return;
    DialogWindow* window = m_window;
    m_window = nullptr;
    window->detachAll();
    delete window;
}

int CDialog::GetEndResult() const {
    return m_ended ? m_endResult : 0;
}

BOOL CDialog::OnInitDialog() {
    CDataExchange dx(this);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::EndDialog(int result) {
    m_ended = true;
    m_endResult = result;
    if (m_window)
        m_window->endWith(result);
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnPaint() {
    // The face is filled by the window itself; nothing else to draw.
}

HBRUSH CDialog::OnCtlColor(CDC* dc, CWnd*, UINT type) {
    static BrushData face{0};
    static BrushData base{0};
    const QPalette system = QApplication::palette();
    if (dc)
        dc->ResetToDefaults(ToColorRef(system.color(QPalette::WindowText)));
    face.color = ToColorRef(system.color(QPalette::Window));
    base.color = ToColorRef(system.color(QPalette::Base));
    return type == CTLCOLOR_EDIT ? &base : &face;
}

CWnd* CDialog::GetDlgItem(int id) const {
    if (!m_window)
        return nullptr;
    QtWindowHandle* h = m_window->control(id);
    return h ? h->wrapper() : nullptr;
}

LRESULT CDialog::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
    CWnd* item = GetDlgItem(id);
    return item ? item->SendMessage(message, wParam, lParam) : 0;
}

UINT_PTR CDialog::SetTimer(UINT_PTR id, UINT elapse, void*) {
    return m_window ? m_window->setTimer(id, elapse) : 0;
}

BOOL CDialog::KillTimer(UINT_PTR id) {
    return m_window ? m_window->killTimer(id) : FALSE;
}

int CDialog::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    MessageBoxRequest request;
    request.text = text ? text : "";
    if (caption) {
        request.caption = caption;
    } else if (CWinApp* app = AfxGetApp(); app && !app->m_appName.empty()) {
        request.caption = app->m_appName;
    } else {
        request.caption = QCoreApplication::applicationName().toStdString();
    }
    request.type = type;
    return OnGuiThread([&] { return ShowMessageBox(m_window, request); });
}

BOOL CDialog::IsIconic() const {
    return m_window && m_window->isMinimized();
}

void CDialog::GetClientRect(CRect* rect) const {
    if (!rect)
        return;
    *rect = CRect{};
    if (m_window) {
        rect->right = m_window->width();
        rect->bottom = m_window->height();
    }
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const bool colour = IsColourMessage(message);
    const UINT id = UINT(LOWORD(wParam));
    const UINT code = UINT(HIWORD(wParam));
    CCmdTarget* target = this;
    for (const MessageMap* map = GetMessageMap(); map;) {
        for (const MessageMapEntry* e = map->entries; e->signature != MessageSignature::End; ++e) {
            if (colour) {
                if (e->message != WM_CTLCOLOR_ANY)
                    continue;
            } else if (e->message != message) {
                continue;
            }
            if (message == WM_COMMAND && (e->id != id || e->code != code))
                continue;
            switch (e->signature) {
            case MessageSignature::Command:
            case MessageSignature::Paint:
                e->command(target);
                return 0;
            case MessageSignature::QueryIcon:
                return LRESULT(e->queryIcon(target));
            case MessageSignature::Timer:
                e->timer(target, UINT_PTR(wParam));
                return 0;
            case MessageSignature::CtlColor:
                return LRESULT(e->ctlColor(target, reinterpret_cast<CDC*>(wParam),
                                           reinterpret_cast<CWnd*>(lParam), ColourType(message)));
            case MessageSignature::End:
                break;
            }
        }
        const MessageMap* next = map->base ? map->base() : nullptr;
        map = next == map ? nullptr : next;
    }

    // Default handling.
    switch (message) {
    case WM_COMMAND:
        if (code == BN_CLICKED && id == UINT(IDOK))
            OnOK();
        else if (code == BN_CLICKED && id == UINT(IDCANCEL))
            OnCancel();
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    default:
        if (colour)
            return LRESULT(OnCtlColor(reinterpret_cast<CDC*>(wParam),
                                      reinterpret_cast<CWnd*>(lParam), ColourType(message)));
        return m_window ? m_window->defaultProc(message, wParam, lParam) : 0;
    }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    auto* dialog = pDX ? dynamic_cast<CDialog*>(pDX->m_pDlgWnd) : nullptr;
    if (!dialog)
        return;
    CWnd* item = dialog->GetDlgItem(id);
    if (!item)
        return;
    control.Attach(item->GetSafeHwnd());
    if (QWidget* w = DialogWidget(dialog))
        static_cast<DialogWindow*>(w)->bind(&control);
}

void SetTimerSpeedupForTesting(unsigned factor) {
    g_timerSpeedup = factor ? factor : 1;
}

// --- Access for tests -----------------------------------------------------

QWidget* WidgetOf(const CWnd* window) {
    if (!window)
        return nullptr;
    auto* handle = dynamic_cast<QtWindowHandle*>(window->GetSafeHwnd());
    return handle ? handle->widget() : nullptr;
}

QWidget* DialogWidget(const CDialog* dialog) {
    return dialog ? WidgetOf(dialog) : nullptr;
}

QWidget* ControlWidget(const CDialog* dialog, int id) {
    return dialog ? WidgetOf(dialog->GetDlgItem(id)) : nullptr;
}
