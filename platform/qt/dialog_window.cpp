// Dialogs and their controls on Qt Widgets. This file turns a template into
// widgets and connects the two directions of traffic between them and the
// program. Qt's signals and events become typed calls on the dialog
// (command, timer, paint, colour request), which runs them through its
// message map. Window messages the program sends reach a control's handle,
// where each is translated once into a typed call on its widget. Along the
// way it keeps the Windows rules the program depends on: Enter never ends
// the dialog by itself, Esc and the close box always issue IDCANCEL, radio
// buttons are exclusive only within their WS_GROUP group, and tab stops
// follow the template order. Under X11 another client may destroy the
// window itself; that is noticed and handed to the dialog, which decides
// when to end.
#include "platform/qt/dialog_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/backend.h"
#include "platform/dialog_template.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_access.h"
#include "platform/qt/qt_private.h"
#include "platform/qt/text_fit.h"

namespace {

LRESULT CopyText(const QString& text, WPARAM size, char* out) {
    return CopyTextOut(text.toUtf8().toStdString(), size, out);
}

// BM_SETCHECK may clear the checked button of an exclusive group, which
// the group itself refuses; the group steps aside for that moment.
void SetChecked(QRadioButton* radio, bool checked) {
    QButtonGroup* group = radio->group();
    const bool stepAside = group && group->exclusive() && !checked;
    if (stepAside)
        group->setExclusive(false);
    radio->setChecked(checked);
    if (stepAside)
        group->setExclusive(true);
}

} // namespace

// --- Handles --------------------------------------------------------------

QtWindowHandle::QtWindowHandle(Kind kind, int id, DWORD style, QWidget* widget, DialogWindow* owner)
    : DialogItemHandle(id, kind == Kind::Dialog ? owner->dialog() : nullptr), m_kind(kind),
      m_style(style), m_widget(widget), m_owner(owner) {}

LRESULT QtWindowHandle::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return OnGuiThread(m_widget, [&] { return Receive(message, wParam, lParam); });
}

LRESULT QtWindowHandle::Receive(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // The program reads and writes the texts of edits only.
    case WM_SETTEXT:
        if (auto* edit = qobject_cast<QLineEdit*>(m_widget)) {
            edit->setText(QString::fromUtf8(lParam ? reinterpret_cast<const char*>(lParam) : ""));
            // A set text shows from its start, caret at the beginning.
            edit->setCursorPosition(0);
            // Windows reports a change even when the text stays the same.
            m_owner->command(ControlId(), EN_CHANGE);
            return TRUE;
        }
        return FALSE;
    case WM_GETTEXT:
        if (auto* edit = qobject_cast<QLineEdit*>(m_widget))
            return CopyText(edit->text(), wParam, reinterpret_cast<char*>(lParam));
        return CopyText(QString(), wParam, reinterpret_cast<char*>(lParam));
    case WM_COMMAND:
        if (m_kind == Kind::Dialog)
            m_owner->command(LOWORD(wParam), UINT(HIWORD(wParam)));
        return 0;
    case WM_SETICON:
        if (m_kind == Kind::Dialog)
            return LRESULT(m_owner->setIcon(wParam == ICON_BIG, reinterpret_cast<HICON>(lParam)));
        return 0;
    case EM_LIMITTEXT:
        if (auto* edit = qobject_cast<QLineEdit*>(m_widget)) {
            // 0 lifts the limit.
            const int limit = wParam == 0 || wParam > WPARAM(std::numeric_limits<int>::max())
                                  ? std::numeric_limits<int>::max()
                                  : int(wParam);
            // Qt re-sets the text on a new limit, which moves the caret to
            // the end; a limit leaves the caret where it was on Windows.
            const int caret = edit->cursorPosition();
            edit->setMaxLength(limit);
            edit->setCursorPosition(caret);
        }
        return 0;
    case BM_GETCHECK:
        if (auto* radio = qobject_cast<QRadioButton*>(m_widget))
            return radio->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        return BST_UNCHECKED;
    case BM_SETCHECK:
        if (auto* radio = qobject_cast<QRadioButton*>(m_widget))
            SetChecked(radio, wParam == BST_CHECKED);
        return 0;
    case PBM_SETRANGE:
        if (auto* bar = qobject_cast<QProgressBar*>(m_widget)) {
            // Qt empties a bar whose position falls outside its new range;
            // Windows moves the position to the nearest end.
            const int low = LOWORD(WPARAM(lParam));
            const int high = std::max(low, HIWORD(WPARAM(lParam)));
            const int pos = bar->value();
            bar->setRange(low, high);
            bar->setValue(std::clamp(pos, low, high));
        }
        return 0;
    case PBM_SETPOS:
        if (auto* bar = qobject_cast<QProgressBar*>(m_widget)) {
            const int previous = bar->value();
            bar->setValue(std::clamp(int(wParam), bar->minimum(), bar->maximum()));
            return previous;
        }
        return 0;
    default:
        // WM_ICONERASEBKGND among them: the face is filled before the
        // dialog's paint handler runs, so there is nothing to erase.
        return 0;
    }
}

BOOL QtWindowHandle::Enable(BOOL enable) {
    return OnGuiThread(m_widget, [&]() -> BOOL {
        const bool wasEnabled = m_widget->isEnabled();
        m_widget->setEnabled(enable != FALSE);
        // Edits ask for other colours when disabled, so ask again.
        if (wasEnabled != (enable != FALSE))
            m_owner->applyColours(*this);
        return wasEnabled ? FALSE : TRUE;
    });
}

BOOL QtWindowHandle::Show(int command) {
    return OnGuiThread(m_widget, [&]() -> BOOL {
        const bool wasVisible = !m_widget->isHidden();
        m_widget->setVisible(command != SW_HIDE);
        return wasVisible ? TRUE : FALSE;
    });
}

void QtWindowHandle::Focus() {
    OnGuiThread(m_widget, [&] {
        m_widget->setFocus(Qt::OtherFocusReason);
        return true;
    });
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
      DialogWindowBase(dialog) {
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

    m_self = std::make_unique<QtWindowHandle>(QtWindowHandle::Kind::Dialog, 0, t.style, this, this);
    attachDialog(m_self.get());
    applyColours(*m_self);

    // Radio buttons are exclusive within a group, and groups run from one
    // WS_GROUP control up to the next.
    QButtonGroup* radios = nullptr;
    for (std::size_t i = 0; i < t.itemCount; ++i) {
        if (t.items[i].style & WS_GROUP)
            radios = nullptr;
        createControl(t.items[i], radios);
    }
    // Group boxes are drawn under everything and let clicks through.
    for (const auto& h : m_controls)
        if (h->kind() == QtWindowHandle::Kind::GroupBox)
            h->widget()->lower();
    // The geometry is in units of the font as named; the texts are drawn in
    // that font narrowed as far as the captions need. Controls whose text
    // fits no stretch (a button a few units wide) have no say: they would be
    // cut whatever the font.
    std::vector<const QWidget*> captions;
    for (const auto& h : m_controls) {
        const QtWindowHandle::Kind kind = h->kind();
        if (kind == QtWindowHandle::Kind::Static || kind == QtWindowHandle::Kind::Radio ||
            kind == QtWindowHandle::Kind::PushButton)
            captions.push_back(h->widget());
    }
    setFont(FontForCaptions(font, captions));
    QCoreApplication::instance()->installNativeEventFilter(this);
}

DialogWindow::~DialogWindow() {
    // Before the native window goes: its own destruction is no loss.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    releaseItems();
}

void DialogWindow::createControl(const DialogItemTemplate& item, QButtonGroup*& radios) {
    using Kind = QtWindowHandle::Kind;
    const QByteArray cls = QByteArray(item.windowClass ? item.windowClass : "").toUpper();
    const QString text = QString::fromUtf8(item.text ? item.text : "");
    const DWORD style = item.style;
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
        if (style & ES_READONLY) {
            // A display shows every text it is given whole: one longer than
            // its box is drawn narrower instead of being cut.
            connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString& shown) {
                edit->setFont(FontToFit(font(), shown, TextRoom(edit, font())));
            });
        }
        widget = edit;
    } else if (cls == "BUTTON") {
        const DWORD type = style & BS_TYPEMASK;
        if (type == BS_AUTORADIOBUTTON) {
            kind = Kind::Radio;
            auto* radio = new QRadioButton(text, this);
            // Exclusivity comes from the WS_GROUP group, not from siblinghood.
            radio->setAutoExclusive(false);
            if (!radios) {
                radios = new QButtonGroup(this);
                radios->setExclusive(true);
            }
            radios->addButton(radio);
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

    widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : untabbed);
    widget->setGeometry(
        DialogUnitsToPixels(QRect(item.x, item.y, item.cx, item.cy), DialogBaseUnitsOf(font())));
    widget->setEnabled(!(style & WS_DISABLED));
    if (!(style & WS_VISIBLE))
        widget->setHidden(true);

    m_controls.push_back(std::make_unique<QtWindowHandle>(kind, item.id, style, widget, this));
    addItem(m_controls.back().get());
    const int id = item.id;
    if (kind == Kind::Edit) {
        connect(static_cast<QLineEdit*>(widget), &QLineEdit::textEdited, this,
                [this, id] { command(id, EN_CHANGE); });
    } else if (kind == Kind::PushButton || kind == Kind::Radio) {
        connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, this,
                [this, id] { command(id, BN_CLICKED); });
    }
    applyColours(*m_controls.back());
}

void DialogWindow::command(int id, UINT code) {
    m_dialog->DispatchCommand(id, code);
}

DialogWindow::Colours DialogWindow::askColours(CWnd* asking, UINT type) {
    CDC dc;
    const HBRUSH brush = m_dialog->DispatchCtlColor(&dc, asking, type);
    return {brush, dc.m_textColor};
}

void DialogWindow::applyColours(QtWindowHandle& handle) {
    using Kind = QtWindowHandle::Kind;
    QWidget* w = handle.widget();
    // The colour type each kind asks with on Windows: read-only and
    // disabled edits ask as static texts do.
    UINT type = CTLCOLOR_STATIC;
    switch (handle.kind()) {
    case Kind::Dialog:
        type = CTLCOLOR_DLG;
        break;
    case Kind::Edit:
        if (!(handle.style() & ES_READONLY) && w->isEnabled())
            type = CTLCOLOR_EDIT;
        break;
    case Kind::PushButton:
        type = CTLCOLOR_BTN;
        break;
    case Kind::Radio:
    case Kind::GroupBox:
    case Kind::Static:
        break;
    case Kind::Progress:
        return; // a progress bar draws in its own colours
    }
    const Colours answer = askColours(handle.wrapper(), type);

    // Start from nothing of our own, so an answer that no longer sets a
    // colour gives the widget back the one it inherits.
    QPalette palette = w->palette();
    palette.setResolveMask(0);
    const bool fills =
        answer.brush && handle.kind() != Kind::PushButton && handle.kind() != Kind::GroupBox;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (fills) {
            palette.setColor(g, QPalette::Window, ToQColor(answer.brush->color));
            palette.setColor(g, QPalette::Base, ToQColor(answer.brush->color));
        }
        // A disabled edit draws its text in Windows' grey text colour
        // whatever its colour handler set, as a Windows edit does: the grey
        // tells the user that the field is locked, and it reads on the
        // light grey and on the black the dialog fills its edits with.
        // Qt's own disabled grey is far too light for the former.
        if (g == QPalette::Disabled && handle.kind() == Kind::Edit) {
            palette.setColor(g, QPalette::Text, ToQColor(kGrayTextColour));
            palette.setColor(g, QPalette::WindowText, ToQColor(kGrayTextColour));
        } else if (answer.text) {
            palette.setColor(g, QPalette::WindowText, ToQColor(*answer.text));
            palette.setColor(g, QPalette::Text, ToQColor(*answer.text));
        }
    }
    w->setPalette(palette);
    if (fills) {
        // Buttons fill with their Button role by default; a radio button's
        // background is the brush's, like a static text's.
        if (handle.kind() == Kind::Radio)
            w->setBackgroundRole(QPalette::Window);
        w->setAutoFillBackground(true);
    }
}

HICON DialogWindow::setIcon(bool big, HICON icon) {
    const HICON previous = std::exchange(big ? m_bigIcon : m_smallIcon, icon);
    const HICON shown = m_bigIcon ? m_bigIcon : m_smallIcon;
    setWindowIcon(shown ? shown->icon : QIcon());
    return previous;
}

void DialogWindow::centreOnScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

UINT_PTR DialogWindow::setTimer(UINT_PTR id, UINT elapse) {
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { m_dialog->DispatchTimer(id); });
    }
    timer->start(int(TimerPeriodForBackEnd(elapse)));
    return id;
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

namespace {
// The X11 protocol's DestroyNotify event as the xcb platform hands it to
// native event filters; the wire layout is fixed, so no X header is needed.
struct XcbDestroyNotify {
    std::uint8_t responseType; // 17, with the top bit set for a sent event
    std::uint8_t pad0;
    std::uint16_t sequence;
    std::uint32_t event;
    std::uint32_t window;
};
constexpr std::uint8_t kXcbDestroyNotify = 17;
} // namespace

bool DialogWindow::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_lost || eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const XcbDestroyNotify*>(message);
    const WId own = internalWinId();
    if ((event->responseType & 0x7f) == kXcbDestroyNotify && own != 0 && event->window == own)
        windowLost();
    return false;
}

void DialogWindow::windowLost() {
    if (m_lost)
        return;
    m_lost = true;
    m_dialog->DispatchWindowLost();
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_F4 && mods == Qt::AltModifier) ||
        (key == Qt::Key_Escape && mods == Qt::NoModifier)) {
        command(IDCANCEL, BN_CLICKED);
        return;
    }
    if ((mods == Qt::NoModifier || mods == Qt::ShiftModifier) &&
        (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // The focused push button's command, otherwise the default id;
        // nothing when that button is disabled.
        int id = IDOK;
        for (const auto& h : m_controls)
            if (h->widget() == focusWidget() && h->kind() == QtWindowHandle::Kind::PushButton)
                id = h->ControlId();
        const QWidget* target = WidgetOf(item(id));
        if (!target || target->isEnabled())
            command(id, BN_CLICKED);
        return;
    }
    // Not QDialog's own handling, which would end the dialog.
    QWidget::keyPressEvent(event);
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // EndDialog closes the window, and some Qt versions route that close
    // through here: let it through. Any other close is the close box.
    if (m_ending) {
        event->accept();
        return;
    }
    event->ignore();
    command(IDCANCEL, BN_CLICKED);
}

void DialogWindow::paintEvent(QPaintEvent*) {
    m_dialog->DispatchPaint();
}

void DialogWindow::reject() {
    command(IDCANCEL, BN_CLICKED);
}

void DialogWindow::accept() {
    command(IDOK, BN_CLICKED);
}

// --- The window's life ----------------------------------------------------

DialogWindowBase* MakeDialogWindow(CDialog* dialog, const DialogTemplate& t) {
    return QApplication::instance() ? new DialogWindow(dialog, t) : nullptr;
}

bool DialogWindow::makeWindow(bool modal) {
    // Modality must be set before the window is first shown.
    if (modal)
        setWindowModality(Qt::ApplicationModal);
    centreOnScreen();
    // Whatever OnInitDialog answers, Qt's own first focus is the first tab
    // stop, as the dialog manager's would be.
    const QPointer<DialogWindow> alive(this);
    CDialog* dialog = m_dialog;
    dialog->OnInitDialog();
    if (alive && (m_self->style() & WS_VISIBLE) && !dialog->m_ended)
        show();
    return true;
}

INT_PTR DialogWindow::runModal() {
    CDialog* dialog = m_dialog;
    if (!dialog->m_ended)
        exec();
    return dialog->m_endResult;
}

void CDialog::OnPaint() {
    // The face is filled by the window itself; nothing else to draw.
}

HBRUSH CDialog::OnCtlColor(CDC* dc, CWnd*, UINT type) {
    // The system's colours: its text colour, which the widget inherits when
    // none is set, and its face, or its base for a writable edit.
    static BrushData face{0};
    static BrushData base{0};
    const QPalette system = QApplication::palette();
    if (dc)
        dc->m_textColor.reset();
    face.color = ToColorRef(system.color(QPalette::Window));
    base.color = ToColorRef(system.color(QPalette::Base));
    return type == CTLCOLOR_EDIT ? &base : &face;
}

int OnDialogThread(const CDialog*, const std::function<int()>& call) {
    // The one user-interface thread is the application's.
    return OnGuiThread(QCoreApplication::instance(), call);
}

int ShowDialogMessageBox(const CDialog* dialog, const MessageBoxRequest& request) {
    // A window destroyed from outside can own nothing: the box then
    // stands on its own.
    DialogWindow* window = DialogWindow::Of(dialog);
    return ShowMessageBox(window && !window->isLost() ? window : nullptr, request);
}

// --- Access for tests -----------------------------------------------------

QWidget* WidgetOf(const CWnd* window) {
    auto* handle = window ? dynamic_cast<QtWindowHandle*>(window->GetSafeHwnd()) : nullptr;
    return handle ? handle->widget() : nullptr;
}

QWidget* DialogWidget(const CDialog* dialog) {
    return WidgetOf(dialog);
}

QWidget* ControlWidget(const CDialog* dialog, int id) {
    return dialog ? WidgetOf(dialog->GetDlgItem(id)) : nullptr;
}

void LoseWindowForTesting(CDialog* dialog) {
    if (DialogWindow* window = DialogWindow::Of(dialog))
        window->windowLost();
}

ColourAnswer AskColours(CDialog* dialog, CWnd* control, UINT type) {
    DialogWindow* window = DialogWindow::Of(dialog);
    if (!window)
        return {};
    const DialogWindow::Colours answer = window->askColours(control, type);
    return {answer.brush ? ToQColor(answer.brush->color) : QColor(),
            answer.text ? ToQColor(*answer.text) : QColor()};
}
