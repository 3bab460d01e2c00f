// The framework around the dialog: messages sent from a worker thread,
// timers, message boxes, the modal loop and the end of a window's life,
// icons and painting.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/qt/qt_private.h"
#include "platform_fixture.h"

namespace {
CWinApp testApp("platform-test");

QString Text(const CWnd& w) {
    char buffer[64];
    w.GetWindowText(buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

// A worker that writes the displays as a run does and reads them back.
struct DisplayWorker {
    std::atomic<bool> done{false};
    QString readBack;
    int previousPos = -1;
    std::thread thread;
    void start(RecordingDialog& dlg) {
        thread = std::thread([this, &dlg] {
            dlg.m_percent.SetWindowText("42");
            previousPos = int(dlg.m_progress.SendMessage(PBM_SETPOS, 42));
            dlg.m_textCount.SetWindowText("7");
            readBack = Text(dlg.m_percent);
            done = true;
        });
    }
    ~DisplayWorker() {
        if (thread.joinable())
            thread.join();
    }
};
} // namespace

class PaintingDialog : public CDialogEx {
public:
    PaintingDialog() : CDialogEx(IDD_MAIN_DIALOG) {}
    HICON icon = nullptr;
    QPoint at{20, 30};
    BOOL drawn = FALSE;
    // Erase the icon's background first, as a minimised dialog does.
    bool erase = false;

protected:
    void OnPaint() {
        CPaintDC dc(this);
        if (erase)
            SendMessage(WM_ICONERASEBKGND, WPARAM(static_cast<CDC*>(&dc)), 0);
        drawn = dc.DrawIcon(at.x(), at.y(), icon);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintingDialog, CDialogEx)
ON_WM_PAINT()
END_MESSAGE_MAP()

class TestFramework : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { PinLocale(); }
    void cleanup() {
        SetMessageBoxHookForTesting(nullptr);
        SetTimerSpeedupForTesting(1);
    }

    void workerMessagesAreSynchronous();
    void workerMessagesArriveDuringAHookedBox();
    void workerMessagesArriveDuringARealBox();
    void realYesNoBoxAnswers_data();
    void realYesNoBoxAnswers();
    void messageBoxFromAWorkerOpensOnTheGuiThread();
    void qtTextsAreJapanese();
    void realBoxIsWideEnoughForItsCaption_data();
    void realBoxIsWideEnoughForItsCaption();
    void messageBoxCaptionDefaultsToTheAppName();
    void timersRepeatUntilKilled();
    void timerIdReuseReplacesAndSpeedupDivides();
    void doModalRunsUntilEndDialogThenDetaches();
    void iconsAndPainting();
};

void TestFramework::workerMessagesAreSynchronous() {
    OpenDialog d;
    d.dlg->clear();
    DisplayWorker worker;
    worker.start(*d.dlg);
    QTRY_VERIFY(worker.done);
    QCOMPARE(worker.readBack, QStringLiteral("42"));
    QCOMPARE(worker.previousPos, 0);
    QCOMPARE(qobject_cast<QProgressBar*>(d.control(IDC_PROGRESS))->value(), 42);
    // The edit's change reached the map on the user-interface thread.
    QCOMPARE(d.dlg->commands, (std::vector<Command>{{IDC_TEXT_COUNT, EN_CHANGE}}));
    QCOMPARE(d.dlg->offThread, 0);
}

void TestFramework::workerMessagesArriveDuringAHookedBox() {
    OpenDialog d;
    DisplayWorker worker;
    std::vector<MessageBoxRequest> boxes;
    SetMessageBoxHookForTesting([&](const MessageBoxRequest& request) {
        boxes.push_back(request);
        // The hook stands for a box's nested loop: the worker runs and
        // its sends are served while the box is "open".
        worker.start(*d.dlg);
        return QTest::qWaitFor([&] { return worker.done.load(); }) ? IDOK : 0;
    });
    QCOMPARE(d.dlg->MessageBox("text", "caption", MB_OK), IDOK);
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].text, std::string("text"));
    QCOMPARE(boxes[0].caption, std::string("caption"));
    QCOMPARE(boxes[0].type, MB_OK);
    QCOMPARE(worker.readBack, QStringLiteral("42"));
}

void TestFramework::workerMessagesArriveDuringARealBox() {
    OpenDialog d;
    DisplayWorker worker;
    QString shownText, shownTitle;
    QTimer::singleShot(0, this, [&] { worker.start(*d.dlg); });
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !worker.done)
            return;
        shownText = box->text();
        shownTitle = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(10);
    QCOMPARE(d.dlg->MessageBox("データファイルが作成されました", "C:\\TEMP\\SAMPLE.txt"), IDOK);
    QCOMPARE(shownText, QString::fromUtf8("データファイルが作成されました"));
    QCOMPARE(shownTitle, QStringLiteral("C:\\TEMP\\SAMPLE.txt"));
    QCOMPARE(worker.readBack, QStringLiteral("42"));
    QCOMPARE(Text(d.dlg->m_percent), QStringLiteral("42"));
}

// A question box has Yes and No; Esc is No.
void TestFramework::realYesNoBoxAnswers_data() {
    QTest::addColumn<int>("press"); // a QMessageBox button, or 0 for Esc
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(QMessageBox::Yes) << IDYES;
    QTest::newRow("no") << int(QMessageBox::No) << IDNO;
    QTest::newRow("esc") << 0 << IDNO;
}

void TestFramework::realYesNoBoxAnswers() {
    QFETCH(int, press);
    QFETCH(int, answer);
    OpenDialog d;
    bool hadOk = true;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        hadOk = box->button(QMessageBox::Ok) != nullptr;
        if (press)
            box->button(QMessageBox::StandardButton(press))->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    closer.start(10);
    QCOMPARE(d.dlg->MessageBox("作成を中止しますか？", "MORVANE", MB_YESNO), answer);
    QVERIFY(!hadOk);
}

// Qt's own texts speak Japanese once a dialog exists: an edit's context
// menu, whatever the locale (the tests run in C.UTF-8). Without the
// catalogue nothing is installed and the program goes on in English.
void TestFramework::qtTextsAreJapanese() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QVERIFY(!LoadQtTranslations(QDir::temp().filePath("no-such-folder")));
    if (!QFileInfo::exists(QDir(folder).filePath("qtbase_ja.qm")))
        QSKIP("Qt's Japanese catalogue is not installed (qt6-translations-l10n)");
    OpenDialog d;
    auto* edit = qobject_cast<QLineEdit*>(d.control(IDC_TEXT_PATH));
    QVERIFY(edit);
    std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section('\t', 0, 0).section('(', 0, 0).remove('&').trimmed();
    for (const char* expected : {"元に戻す", "切り取り", "コピー", "貼り付け", "すべてを選択"})
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), qPrintable(texts.join(" / ")));
}

void TestFramework::realBoxIsWideEnoughForItsCaption_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("short") << "MORVANE";
    QTest::newRow("path") << "/home/user/データ/負荷試験/2024/sample_data_0001.txt";
    QTest::newRow("wider than the screen") << QString("/tmp/") + QString(300, 'p') + ".txt";
}

// The box is as wide as a title bar needs to show its caption whole (the
// caption in a bold font a quarter larger than the application's, and
// room for the bar's icon and buttons), but never wider than the screen.
void TestFramework::realBoxIsWideEnoughForItsCaption() {
    QFETCH(QString, caption);
    OpenDialog d;
    int shownWidth = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        shownWidth = box->width();
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(10);
    d.dlg->MessageBox("データファイルが作成されました", caption.toUtf8().constData());
    QFont title = QApplication::font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.25);
    const int needed = QFontMetrics(title).horizontalAdvance(caption) + 100;
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    QVERIFY2(shownWidth >= std::min(needed, screen),
             qPrintable(QString("%1 < %2").arg(shownWidth).arg(std::min(needed, screen))));
    QVERIFY(shownWidth <= screen);
}

void TestFramework::messageBoxFromAWorkerOpensOnTheGuiThread() {
    OpenDialog d;
    bool onGuiThread = false;
    SetMessageBoxHookForTesting([&](const MessageBoxRequest&) {
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        return IDOK;
    });
    std::atomic<int> result{0};
    std::thread worker([&] { result = d.dlg->MessageBox("DISK IS FULL", "MORVANE"); });
    QTRY_COMPARE(result.load(), IDOK);
    worker.join();
    QVERIFY(onGuiThread);
}

void TestFramework::messageBoxCaptionDefaultsToTheAppName() {
    OpenDialog d;
    std::string caption;
    SetMessageBoxHookForTesting([&](const MessageBoxRequest& request) {
        caption = request.caption;
        return IDOK;
    });
    d.dlg->MessageBox("x");
    QCOMPARE(caption, std::string("platform-test"));
}

void TestFramework::timersRepeatUntilKilled() {
    OpenDialog d;
    QCOMPARE(d.dlg->SetTimer(7, 10, nullptr), UINT_PTR(7));
    QTRY_VERIFY(d.dlg->ticks.size() >= 3);
    QVERIFY(d.dlg->KillTimer(7));
    const std::size_t seen = d.dlg->ticks.size();
    QTest::qWait(60);
    QCOMPARE(d.dlg->ticks.size(), seen);
    QCOMPARE(d.dlg->ticks, std::vector<UINT_PTR>(seen, 7));
    QVERIFY(!d.dlg->KillTimer(7));
    QVERIFY(!d.dlg->KillTimer(99));

    // Killed from its own handler, as a run's watch timer does.
    d.dlg->ticks.clear();
    d.dlg->onTimer = [&](UINT_PTR id) { d.dlg->KillTimer(id); };
    d.dlg->SetTimer(8, 5, nullptr);
    QTRY_COMPARE(d.dlg->ticks.size(), std::size_t(1));
    QTest::qWait(40);
    QCOMPARE(d.dlg->ticks.size(), std::size_t(1));
}

void TestFramework::timerIdReuseReplacesAndSpeedupDivides() {
    OpenDialog d;
    d.dlg->SetTimer(100, 600000, nullptr);
    d.dlg->SetTimer(100, 10, nullptr); // the same timer, now fast
    QTRY_VERIFY(!d.dlg->ticks.empty());
    d.dlg->KillTimer(100);
    QVERIFY(!d.dlg->KillTimer(100)); // there was only one

    d.dlg->ticks.clear();
    SetTimerSpeedupForTesting(10000);
    d.dlg->SetTimer(100, 600000, nullptr); // 60 ms
    QTRY_VERIFY_WITH_TIMEOUT(!d.dlg->ticks.empty(), 3000);
}

void TestFramework::doModalRunsUntilEndDialogThenDetaches() {
    RecordingDialog dlg;
    bool wasModal = false;
    QTimer::singleShot(0, this, [&] {
        wasModal = QApplication::activeModalWidget() == DialogWidget(&dlg);
        // Esc only reaches the map; the dialog ends when a handler says so.
        QTest::keyClick(DialogWidget(&dlg), Qt::Key_Escape);
        dlg.EndDialog(IDCANCEL);
    });
    QCOMPARE(dlg.DoModal(), INT_PTR(IDCANCEL));
    QVERIFY(wasModal);
    QCOMPARE(dlg.commands, (std::vector<Command>{{IDCANCEL, BN_CLICKED}}));

    // The window is gone: members are unbound, and calls through them do
    // nothing, from a worker as from the user-interface thread.
    QVERIFY(!dlg.m_textCount.GetSafeHwnd());
    QVERIFY(!dlg.GetSafeHwnd());
    QVERIFY(!DialogWidget(&dlg));
    QVERIFY(!dlg.GetDlgItem(IDC_TEXT_COUNT));
    QVERIFY(!dlg.m_textCount.SetWindowText("1"));
    BOOL lateResult = TRUE;
    std::thread late([&] { lateResult = dlg.m_percent.SetWindowText("1"); });
    late.join();
    QCOMPARE(lateResult, FALSE);

    // The same object opens a fresh window, bound anew.
    QTimer::singleShot(0, this, [&] { dlg.EndDialog(IDOK); });
    QCOMPARE(dlg.DoModal(), INT_PTR(IDOK));
    QCOMPARE(dlg.initCalls, 2);
}

void TestFramework::iconsAndPainting() {
    const HICON icon = testApp.LoadIcon(IDR_MAINFRAME);
    QVERIFY(icon);
    QCOMPARE(testApp.LoadIcon(IDR_MAINFRAME), icon); // shared
    QVERIFY(!testApp.LoadIcon(4711));
    QCOMPARE(GetSystemMetrics(SM_CXICON), 32);
    QCOMPARE(GetSystemMetrics(SM_CYICON), 32);

    PaintingDialog dlg;
    dlg.icon = icon;
    QVERIFY(dlg.Create());
    QWidget* w = DialogWidget(&dlg);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(dlg.SendMessage(WM_SETICON, ICON_BIG, LPARAM(icon)), LRESULT(0));
    QCOMPARE(dlg.SendMessage(WM_SETICON, ICON_BIG, LPARAM(icon)), LRESULT(icon));
    QVERIFY(!w->windowIcon().isNull());

    CRect client;
    dlg.GetClientRect(&client);
    QCOMPARE(client.left, 0);
    QCOMPARE(QSize(client.Width(), client.Height()), w->size());

    // The paint handler draws the icon at its place at 32 x 32 (seen with
    // the controls out of the way, as when the window is minimised).
    for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->hide();
    const QImage shot = w->grab().toImage();
    QVERIFY(dlg.drawn);
    const QImage expected = icon->icon.pixmap(32, 32).toImage();
    int opaque = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (qAlpha(expected.pixel(x, y)) == 255) {
                ++opaque;
                QCOMPARE(QColor(shot.pixel(dlg.at.x() + x, dlg.at.y() + y)),
                         QColor(expected.pixel(x, y)));
            }
    QVERIFY(opaque > 0);

    // Erasing the icon's background in the paint handler leaves the face
    // exactly as it is drawn without it: the face is filled before the
    // handler runs.
    dlg.erase = true;
    QCOMPARE(w->grab().toImage(), shot);

    // Outside a paint event there is nothing to draw on.
    CPaintDC stray(&dlg);
    QVERIFY(!stray.DrawIcon(0, 0, icon));

    QVERIFY(!dlg.IsIconic());
    w->setWindowState(Qt::WindowMinimized);
    QVERIFY(dlg.IsIconic());
    dlg.DestroyWindow();
}

QTEST_MAIN(TestFramework)
#include "test_framework.moc"
