// The framework pieces that are not tied to one dialog: graphics objects,
// the application object and its start-up, and the message box. Kept
// apart from the dialog code because they are reached before any dialog
// exists (brushes are made during static initialisation) or from any
// thread (message boxes).
#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/backend.h"
#include "platform/dialog_template.h"
#include "platform/qt/qt_access.h"
#include "platform/qt/qt_private.h"

// --- Graphics objects -----------------------------------------------------

CBrush::CBrush(COLORREF color) : m_brush(new BrushData{color}) {}

CBrush::~CBrush() {
    delete m_brush;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    if (!m_painter || !icon)
        return FALSE;
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    m_painter->painter.drawPixmap(x, y, icon->icon.pixmap(cx, cy));
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* window) {
    // A widget can only be painted from its own paint event.
    QWidget* widget = WidgetOf(window);
    if (widget && widget->testAttribute(Qt::WA_WState_InPaintEvent))
        m_painter = new PainterData(widget);
}

CPaintDC::~CPaintDC() {
    delete m_painter;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    default:
        return 0;
    }
}

// --- Look -----------------------------------------------------------------

bool LoadQtTranslations(const QString& folder) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_ja"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

void EnsureClassicLook() {
    // Qt's own texts (an edit's context menu, the buttons of a box) in
    // Japanese like the rest of the dialog, whatever the locale; where the
    // catalogue is not installed they stay English. Once per application.
    static QPointer<QCoreApplication> translated;
    if (QCoreApplication::instance() && translated != QCoreApplication::instance()) {
        translated = QCoreApplication::instance();
        LoadQtTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    static bool substituted = false;
    if (!substituted) {
        // The template's Japanese face is a Windows font with proportional
        // kana; the proportional IPA gothic is the nearest installed face,
        // the fixed-pitch one the next.
        QFont::insertSubstitutions(QStringLiteral("MS UI Gothic"),
                                   {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
        substituted = true;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (QApplication::style()->name().compare(QStringLiteral("windows"), Qt::CaseInsensitive) !=
        0) {
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
            QApplication::setStyle(style);
    }
}

// --- Message boxes --------------------------------------------------------

namespace {
// The width a window needs for its title bar to show caption whole.
int CaptionWidth(const QString& caption) {
    // The window manager draws the title in a font of its own, commonly a
    // bold one a little larger than the application's; beside it come the
    // title bar's icon and buttons.
    QFont title = QApplication::font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.25);
    constexpr int kTitleBarExtras = 160;
    return QFontMetrics(title).horizontalAdvance(caption) + kTitleBarExtras;
}

void WidenForCaption(QMessageBox& box) {
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int width = std::min(CaptionWidth(box.windowTitle()), screenWidth);
    // The box sizes itself to its layout when shown; a spacer across its
    // whole width is what makes that layout this wide at least.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}
} // namespace

int ShowMessageBox(QWidget* owner, const MessageBoxRequest& request) {
    const bool yesNo = (request.type & MB_TYPEMASK) == MB_YESNO;
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(request.caption.c_str()),
                    QString::fromUtf8(request.text.c_str()),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    // The caption can be what the box is for: the completion notice names
    // the file it made there, and an elided name would not say which.
    WidenForCaption(box);
    // Esc or the close box on a question is No, as on Windows: only Yes
    // acts.
    if (yesNo) {
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    const int pressed = box.exec();
    if (!yesNo)
        return IDOK;
    // A Yes/No box has no cancel: closing it otherwise is not a yes.
    return pressed == QMessageBox::Yes ? IDYES : IDNO;
}

// --- Application ----------------------------------------------------------

namespace {
// One shared icon per id, as resource icons are on Windows: the program
// never destroys a handle it loaded. They are freed as the application
// ends, while the user-interface library that drew them still stands.
std::map<UINT, std::unique_ptr<IconData>> g_icons;

void FreeIcons() {
    g_icons.clear();
}
} // namespace

HICON CWinApp::LoadIcon(UINT id) const {
    auto it = g_icons.find(id);
    if (it != g_icons.end())
        return it->second.get();
    std::size_t count = 0;
    const char* const* paths = FindIconImages(id, &count);
    if (!paths || count == 0)
        return nullptr;
    auto data = std::make_unique<IconData>();
    for (std::size_t i = 0; i < count; ++i)
        data->icon.addFile(QString::fromUtf8(paths[i]));
    if (g_icons.empty())
        qAddPostRoutine(FreeIcons);
    return g_icons.emplace(id, std::move(data)).first->second.get();
}

namespace {
class QtUserInterface final : public UserInterface {
public:
    explicit QtUserInterface(const char* program)
        : m_program(program), m_argv{m_program.data(), nullptr}, m_application(m_argc, m_argv) {
        EnsureClassicLook();
    }
    void nameApplication(const std::string& name) override {
        QCoreApplication::setApplicationName(QString::fromStdString(name));
    }
    void runMessageLoop() override { QApplication::exec(); }

private:
    // Qt keeps argc and argv for the application's life.
    std::string m_program;
    int m_argc = 1;
    char* m_argv[2];
    QApplication m_application;
};
} // namespace

std::unique_ptr<UserInterface> StartUserInterface(const char* program) {
    return std::make_unique<QtUserInterface>(program);
}

std::string ProgramFileName() {
    if (!QCoreApplication::instance())
        return {};
    return QFileInfo(QCoreApplication::arguments().value(0)).completeBaseName().toStdString();
}
