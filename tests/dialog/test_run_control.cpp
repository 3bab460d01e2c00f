// Starting runs, watching them, announcing how they ended, the exit guard
// and the mode buttons, with the real engine writing real files.
#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dialog_fixture.h"
#include "engine/digit_groups.h"
#include "platform/core/run_files.h"

namespace {

const char* const kCreated = "データファイルが作成されました";
const char* const kNoName = "ファイル名が指定されていません";

// The twelve inputs, in the order the dialog switches them.
const int kInputs[] = {IDC_TEXT_COUNT, IDC_TEXT_RECLEN,  IDC_TEXT_SIZE, IDC_CSV_COUNT,
                       IDC_CSV_FIELDS, IDC_CSV_FIELDLEN, IDC_CSV_SIZE,  IDC_TEXT_PATH,
                       IDC_CSV_PATH,   IDC_MAKE_TEXT,    IDOK,          IDCANCEL};
// What a run never disables.
const int kAlwaysEnabled[] = {IDC_CSV_RECLEN,  IDC_PROGRESS,     IDC_PERCENT,    IDC_BYTES,
                              IDC_TEXT_DIGITS, IDC_TEXT_LETTERS, IDC_TEXT_ALNUM, IDC_CSV_DIGITS,
                              IDC_CSV_LETTERS, IDC_CSV_ALNUM};

// Records the order in which controls change their enabled state.
class EnableRecorder : public QObject {
public:
    explicit EnableRecorder(DialogFixture& f) {
        for (int id : kInputs) {
            QWidget* w = f.widget(id);
            ids[w] = id;
            w->installEventFilter(this);
        }
    }
    std::vector<int> order;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange)
            order.push_back(ids.value(watched, 0));
        return false;
    }

private:
    QHash<QObject*, int> ids;
};

// Holds back every tick of the dialog's own timers while it lives: the
// dialog's check of a run comes only once the test lets it, however long
// the run takes.
class TimerHold : public QObject {
public:
    explicit TimerHold(QWidget* window) : m_window(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TimerHold() override { QCoreApplication::instance()->removeEventFilter(this); }
    TimerHold(const TimerHold&) = delete;
    TimerHold& operator=(const TimerHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::Timer && qobject_cast<QTimer*>(watched) &&
               watched->parent() == m_window;
    }

private:
    QWidget* m_window;
};

std::vector<int> InputOrder() {
    return std::vector<int>(std::begin(kInputs), std::end(kInputs));
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

} // namespace

class TestRunControl : public QObject {
    Q_OBJECT

private:
    using Fields = std::vector<std::pair<int, std::string>>;

    // Fields of the shape set as given (a path field too), with the
    // shape's path first naming an existing file: the start command shows
    // message alone, touches no file, starts no run and stays idle.
    static void refusedBeforeThePath(bool text, const Fields& fields, const char* message) {
        DialogFixture f;
        const std::string path = f.path("kept.dat");
        WriteFile(path, "keep me");
        f.setText(text ? IDC_TEXT_PATH : IDC_CSV_PATH, path);
        for (const auto& [id, value] : fields) {
            if (value.empty())
                f.setText(id, value);
            else
                f.paste(id, value);
        }
        QVERIFY(f.boxes.empty());
        f.command(text ? IDC_MAKE_TEXT : IDOK);
        QCOMPARE(f.boxes.size(), std::size_t(1));
        QCOMPARE(f.boxes[0].text, std::string(message));
        QCOMPARE(ReadFile(path), std::string("keep me"));
        QCOMPARE(RunState.active.load(), 0);
        for (int id : kInputs)
            QVERIFY(f.enabled(id));
    }

    // Back to idle after an announcement: inputs on, bar 0, "0", zeros.
    static void verifyIdle(DialogFixture& f) {
        for (int id : kInputs)
            QVERIFY2(f.enabled(id), qPrintable(QString::number(id)));
        QCOMPARE(f.progressPos(), 0);
        QCOMPARE(f.text(IDC_PERCENT), std::string("0"));
        QCOMPARE(f.text(IDC_BYTES), std::string("000,000,000"));
        QCOMPARE(RunState.active.load(), 0);
    }

private slots:
    // No room for a new thread's stack: the start is told as failed and the
    // dialog is idle again, with no timer armed. First of all, because the
    // C library keeps the stacks of ended threads for reuse, and after a run
    // a new thread would need no new memory.
    void workerThatCannotStart() {
        DialogFixture f;
        f.setText(IDC_TEXT_COUNT, "10");
        f.setText(IDC_TEXT_PATH, f.path("nothread.txt"));
        // The address space in use, plus a little: small allocations still
        // succeed, a thread's stack of several megabytes does not.
        std::ifstream statm("/proc/self/statm");
        unsigned long pages = 0;
        statm >> pages;
        QVERIFY(pages > 0);
        rlimit old{};
        getrlimit(RLIMIT_AS, &old);
        rlimit limited = old;
        limited.rlim_cur = pages * unsigned(sysconf(_SC_PAGESIZE)) + 2 * 1024 * 1024;
        QCOMPARE(setrlimit(RLIMIT_AS, &limited), 0);
        f.command(IDC_MAKE_TEXT);
        setrlimit(RLIMIT_AS, &old);

        QCOMPARE(f.boxes.size(), std::size_t(1));
        QCOMPARE(f.boxes[0].text, std::string("作成処理を開始できませんでした"));
        QCOMPARE(f.boxes[0].caption, std::string("MORVANE"));
        verifyIdle(f);
        QTest::qWait(150);
        QVERIFY(f.dlg->ticks.empty());
        QCOMPARE(f.boxes.size(), std::size_t(1));
    }

    // The default TEXT run with a small count, into the default path.
    void textRun() {
        DialogFixture f;
        f.setText(IDC_TEXT_COUNT, "1000");
        const std::string path = f.text(IDC_TEXT_PATH);
        EnableRecorder recorder(f);
        bool disabledAtNotice = false;
        std::string percentAtNotice;
        f.onBox = [&](const MessageBoxRequest&) {
            disabledAtNotice = !f.enabled(IDC_MAKE_TEXT);
            percentAtNotice = f.text(IDC_PERCENT);
        };

        QTest::mouseClick(f.widget(IDC_MAKE_TEXT), Qt::LeftButton);
        // Straight after the command, before any event has run: the worker
        // can at most wait on its first display update.
        QCOMPARE(recorder.order, InputOrder());
        for (int id : kInputs)
            QVERIFY(!f.enabled(id));
        for (int id : kAlwaysEnabled)
            QVERIFY(f.enabled(id));
        QCOMPARE(f.progress()->minimum(), 0);
        QCOMPARE(f.progress()->maximum(), 100);
        QCOMPARE(f.progressPos(), 0);
        QCOMPARE(f.text(IDC_PERCENT), std::string("0"));
        QCOMPARE(std::string(RunParam.path), path);
        QVERIFY(FileExists(path));

        QVERIFY(f.waitForBoxes(1));
        QCOMPARE(f.boxes.size(), std::size_t(1));
        QCOMPARE(f.boxes[0].text, std::string(kCreated));
        QCOMPARE(f.boxes[0].caption, path);
        QVERIFY(disabledAtNotice);
        QCOMPARE(percentAtNotice, std::string("100"));
        verifyIdle(f);
        QCOMPARE(std::filesystem::file_size(path), std::uintmax_t(1000 * 256));
        QCOMPARE(recorder.order.size(), std::size_t(24));
    }

    void csvRun() {
        DialogFixture f;
        f.setText(IDC_CSV_COUNT, "10");
        f.setText(IDC_CSV_FIELDS, "3");
        f.setText(IDC_CSV_FIELDLEN, "4");
        const std::string path = f.path("out.csv");
        f.setText(IDC_CSV_PATH, path);
        f.command(IDOK);
        QVERIFY(f.waitForBoxes(1));
        QCOMPARE(f.boxes[0].text, std::string(kCreated));
        QCOMPARE(f.boxes[0].caption, path);
        QCOMPARE(std::filesystem::file_size(path), std::uintmax_t(10 * (3 * 5 - 1 + 2)));
        verifyIdle(f);
    }

    // The worker shows each step's bytes in a text of its own: digit groups
    // that this thread has formatted (as its size displays do) stay as
    // they were while the run steps through its records.
    void stepsLeaveThisThreadsDigitGroupsAlone() {
        DialogFixture f;
        f.setText(IDC_TEXT_COUNT, "10");
        f.setText(IDC_TEXT_PATH, f.path("steps.txt"));
        const char* ours = nullptr;
        std::string oursAtNotice;
        std::string bytesAtNotice;
        f.onBox = [&](const MessageBoxRequest&) {
            oursAtNotice = ours;
            bytesAtNotice = f.text(IDC_BYTES);
        };
        f.command(IDC_MAKE_TEXT);
        // The worker waits at most on its first step's bar, before any
        // digit groups of its own.
        ours = FormatDigitGroups(123456789);
        QVERIFY(f.waitForBoxes(1));
        QCOMPARE(f.boxes[0].text, std::string(kCreated));
        QCOMPARE(bytesAtNotice, std::string("2,560"));
        QCOMPARE(oursAtNotice, std::string("123,456,789"));
    }

    // A start refused before a run: one message, nothing else changes, and
    // the file is not touched (or not created).
    void refusedStarts_data() {
        QTest::addColumn<bool>("text");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("empty path") << true << int(IDC_TEXT_PATH) << "" << kNoName << false;
        // {path} stands for the path that was given.
        QTest::newRow("missing folder")
            << true << int(IDC_TEXT_PATH) << "missing/out.txt"
            << "ファイルを作成できませんでした\n{path}\n指定したフォルダーがありません" << false;
        QTest::newRow("folder as the file")
            << false << int(IDC_CSV_PATH) << "."
            << "ファイルを作成できませんでした\n{path}\nフォルダーが指定されています" << true;
        QTest::newRow("negative record length")
            << true << int(IDC_TEXT_RECLEN) << "-5"
            << "レコード長は0から2047483648の範囲で指定してください" << true;
        QTest::newRow("record length too long")
            << true << int(IDC_TEXT_RECLEN) << "2047483649"
            << "レコード長は0から2047483648の範囲で指定してください" << true;
        QTest::newRow("negative field length") << false << int(IDC_CSV_FIELDLEN) << "-1"
                                               << "項目長は0以上の値を指定してください" << true;
        const QString negativeCount = "レコード件数は0以上の値を指定してください";
        QTest::newRow("negative text count")
            << true << int(IDC_TEXT_COUNT) << "-5" << negativeCount << true;
        QTest::newRow("negative csv count")
            << false << int(IDC_CSV_COUNT) << "-5" << negativeCount << true;
        QTest::newRow("negative field count") << false << int(IDC_CSV_FIELDS) << "-5"
                                              << "項目数は0以上の値を指定してください" << true;
        QTest::newRow("csv empty path") << false << int(IDC_CSV_PATH) << "" << kNoName << false;
        // What an input method types, or a number in another notation:
        // the conversion would take a part of it, or nothing, and run.
        struct NotDigits {
            const char* name;
            bool text;
            int field;
            const char* value;
            const char* message;
        };
        const NotDigits notDigits[] = {
            {"full-width text count", true, IDC_TEXT_COUNT, "１２３",
             "レコード件数は半角数字で指定してください"},
            {"hexadecimal record length", true, IDC_TEXT_RECLEN, "0x10",
             "レコード長は半角数字で指定してください"},
            {"exponent csv count", false, IDC_CSV_COUNT, "1e3",
             "レコード件数は半角数字で指定してください"},
            {"full-width field count", false, IDC_CSV_FIELDS, "３２",
             "項目数は半角数字で指定してください"},
            {"spaced field length", false, IDC_CSV_FIELDLEN, " 8",
             "項目長は半角数字で指定してください"},
            // More than the run's 32-bit count takes, which it would make
            // 2,147,483,647 while the field shows the larger number.
            {"csv count past 32 bits", false, IDC_CSV_COUNT, "2147483648",
             "レコード件数は2147483647以下の値を指定してください"},
            {"csv count of ten nines", false, IDC_CSV_COUNT, "9999999999",
             "レコード件数は2147483647以下の値を指定してください"},
            {"field count past 32 bits", false, IDC_CSV_FIELDS, "9999999999",
             "項目数は2147483647以下の値を指定してください"},
        };
        for (const NotDigits& row : notDigits)
            QTest::newRow(row.name) << row.text << row.field << QString::fromUtf8(row.value)
                                    << QString::fromUtf8(row.message) << true;
        // A control character would end up in the file's name.
        const QString badName = "ファイル名に使えない文字が含まれています";
        QTest::newRow("line break in path")
            << true << int(IDC_TEXT_PATH) << "out\nput.txt" << badName << false;
        QTest::newRow("tab in csv path")
            << false << int(IDC_CSV_PATH) << "out\tput.csv" << badName << false;
    }
    void refusedStarts() {
        QFETCH(bool, text);
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(bool, fileExists);
        DialogFixture f;
        const int pathField = text ? IDC_TEXT_PATH : IDC_CSV_PATH;
        const std::string path = f.path("kept.dat");
        f.setText(pathField, path);
        if (fileExists)
            WriteFile(path, "keep me");
        std::string newValue = value.toStdString();
        if (field == pathField && !newValue.empty())
            newValue = f.path(newValue);
        if (newValue.empty())
            f.setText(field, newValue);
        else
            f.paste(field, newValue);
        QCOMPARE(f.text(field), newValue);
        // The other shape's path is not looked at.
        f.setText(text ? IDC_CSV_PATH : IDC_TEXT_PATH, "");
        QVERIFY(f.boxes.empty());

        f.command(text ? IDC_MAKE_TEXT : IDOK);
        QCOMPARE(f.boxes.size(), std::size_t(1));
        message.replace("{path}", QString::fromStdString(newValue));
        QCOMPARE(QString::fromStdString(f.boxes[0].text), message);
        QCOMPARE(f.boxes[0].caption, std::string("MORVANE"));
        if (fileExists)
            QCOMPARE(ReadFile(path), std::string("keep me"));
        if (field == pathField && !newValue.empty() && !fileExists)
            QVERIFY(!FileExists(newValue));
        for (int id : kInputs)
            QVERIFY(f.enabled(id));
        QCOMPARE(RunState.active.load(), 0);
        QTest::qWait(150); // several periods of the sped-up timer
        QCOMPARE(f.boxes.size(), std::size_t(1));
        QVERIFY(f.dlg->ticks.empty());
    }

    // With several faults at once, the first in the order of the checks is
    // told alone: the field texts in field order, then the values they
    // stand for, then the size, then the path; the file is not touched.
    void firstFaultIsTold() {
        struct Case {
            bool text;
            Fields fields;
            const char* message;
        };
        const Case cases[] = {
            {true,
             {{IDC_TEXT_RECLEN, "0x10"}, {IDC_TEXT_COUNT, "１"}, {IDC_TEXT_PATH, ""}},
             "レコード件数は半角数字で指定してください"},
            {true,
             {{IDC_TEXT_COUNT, "-5"}, {IDC_TEXT_RECLEN, "0x10"}},
             "レコード長は半角数字で指定してください"},
            {true,
             {{IDC_TEXT_RECLEN, "-1"}, {IDC_TEXT_COUNT, "-5"}},
             "レコード件数は0以上の値を指定してください"},
            {true,
             {{IDC_TEXT_COUNT, "9999999999"},
              {IDC_TEXT_RECLEN, "2047483648"},
              {IDC_TEXT_PATH, "out\tput.txt"}},
             "データサイズが9,223,372,036,854,775,807バイトを超えるため作成できません"},
            {false,
             {{IDC_CSV_FIELDS, "9999999999"}, {IDC_CSV_COUNT, "1e3"}},
             "レコード件数は半角数字で指定してください"},
            {false,
             {{IDC_CSV_FIELDLEN, "-1"}, {IDC_CSV_FIELDS, "-5"}, {IDC_CSV_COUNT, "-5"}},
             "レコード件数は0以上の値を指定してください"},
            {false,
             {{IDC_CSV_FIELDLEN, "-1"}, {IDC_CSV_FIELDS, "-5"}},
             "項目数は0以上の値を指定してください"},
            {false,
             {{IDC_CSV_FIELDLEN, "-1"}, {IDC_CSV_PATH, ""}},
             "項目長は0以上の値を指定してください"},
        };
        for (const Case& c : cases) {
            refusedBeforeThePath(c.text, c.fields, c.message);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A file that another run is writing (here this process holds its
    // lock, as a run of morvane-cli would) is neither emptied nor written.
    void lockedFileIsNotTouched() {
        DialogFixture f;
        const std::string path = f.path("held.txt");
        WriteFile(path, "keep me");
        const int held = platform::OpenRunOutput(path.c_str(), nullptr);
        QVERIFY(held >= 0);
        QCOMPARE(::write(held, "written by the holder", 21), ssize_t(21));
        f.setText(IDC_TEXT_PATH, path);
        f.setText(IDC_TEXT_COUNT, "10");
        f.command(IDC_MAKE_TEXT);
        QCOMPARE(f.boxes.size(), std::size_t(1));
        QCOMPARE(f.boxes[0].text, std::string("このファイルは他のプログラムが使用中です"));
        QCOMPARE(f.boxes[0].caption, std::string("MORVANE"));
        QCOMPARE(RunState.active.load(), 0);
        QCOMPARE(ReadFile(path), std::string("written by the holder"));
        ::close(held);

        // Free again, it is written as usual.
        f.command(IDC_MAKE_TEXT);
        QVERIFY(f.waitForBoxes(2));
        QCOMPARE(f.boxes[1].text, std::string(kCreated));
        QCOMPARE(ReadFile(path).size(), std::size_t(10 * 256));
    }

    // Sizes beyond the 64-bit range: refused before the path is looked at,
    // with no file touched and no run started.
    void unshowableSizesAreRefused() {
        const std::pair<bool, Fields> cases[] = {
            {true, {{IDC_TEXT_COUNT, "9999999999"}, {IDC_TEXT_RECLEN, "2000000000"}}},
            {false,
             {{IDC_CSV_COUNT, "2147483647"},
              {IDC_CSV_FIELDS, "2147483647"},
              {IDC_CSV_FIELDLEN, "255"}}},
        };
        for (const auto& [text, fields] : cases) {
            refusedBeforeThePath(
                text, fields,
                "データサイズが9,223,372,036,854,775,807バイトを超えるため作成できません");
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Esc while a run writes asks; Yes stops the run on a whole record,
    // the file keeps what reached it and the end tells what was written.
    // The question is open while the worker still sends its display
    // updates: they must be served, or the two threads would wait on each
    // other.
    void stopAskedAndTakenMidRun() {
        DialogFixture f;
        f.setText(IDC_TEXT_COUNT, "9999999");
        f.setText(IDC_TEXT_RECLEN, "1000");
        const std::string path = f.path("stopped.txt");
        f.setText(IDC_TEXT_PATH, path);
        bool updatesServed = false;
        std::string percentAtEnd;
        f.yesNoAnswer = IDYES;
        f.onBox = [&](const MessageBoxRequest& box) {
            if (box.type != MB_YESNO) {
                percentAtEnd = f.text(IDC_PERCENT);
                return;
            }
            const std::string shown = f.text(IDC_PERCENT);
            updatesServed = PumpUntil([&] { return f.text(IDC_PERCENT) != shown; });
        };
        f.command(IDC_MAKE_TEXT);
        QVERIFY(PumpUntil([&] { return f.text(IDC_PERCENT) != "0"; }));
        QTest::keyClick(f.window(), Qt::Key_Escape);
        QVERIFY(f.waitForBoxes(2));
        QCOMPARE(f.boxes[0].text, std::string("作成を中止しますか？"));
        QCOMPARE(f.boxes[0].caption, std::string("MORVANE"));
        QVERIFY(updatesServed);
        QCOMPARE(RunState.outcome, RunOutcome::Stopped);

        const std::uintmax_t size = std::filesystem::file_size(path);
        QVERIFY(size > 0 && size < std::uintmax_t(9999999) * 1002);
        QCOMPARE(size % 1002, std::uintmax_t(0));
        QCOMPARE(std::uintmax_t(RunState.bytesHandedOver), size);
        const std::string told = "作成を中止しました\n" + DigitGroups(std::int64_t(size / 1002)) +
                                 " レコード、" + DigitGroups(std::int64_t(size)) +
                                 " バイトを書き込みました";
        QCOMPARE(f.boxes[1].text, told);
        QCOMPARE(f.boxes[1].caption, path);
        QCOMPARE(f.boxes.size(), std::size_t(2));
        // The bar stays where the run got to.
        QVERIFY(percentAtEnd != "0" && percentAtEnd != "100");
        verifyIdle(f);
        QCOMPARE(f.endResult(), 0);
        // At rest Esc ends the program, as before.
        QTest::keyClick(f.window(), Qt::Key_Escape);
        QCOMPARE(f.endResult(), int(IDCANCEL));
    }

    // No leaves the run alone; so does Yes to a run that ended while the
    // question was open. The end is told once, after the question, in
    // the words of the run's real outcome.
    void stopDeclinedOrTooLate_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(IDNO);
        QTest::newRow("yes after the end") << int(IDYES);
    }
    void stopDeclinedOrTooLate() {
        QFETCH(int, answer);
        DialogFixture f;
        f.setText(IDC_TEXT_COUNT, "2000");
        const std::string path = f.path("whole.txt");
        f.setText(IDC_TEXT_PATH, path);
        f.yesNoAnswer = answer;
        f.onBox = [&](const MessageBoxRequest& box) {
            if (box.type != MB_YESNO)
                return;
            // Several periods of the sped-up timer after the run's end.
            QVERIFY(PumpUntil([] { return RunState.active.load() == 0; }));
            QTest::qWait(200);
        };
        f.command(IDC_MAKE_TEXT);
        f.window()->close(); // the close box
        QVERIFY(f.waitForBoxes(2));
        QCOMPARE(f.boxes[0].text, std::string("作成を中止しますか？"));
        QCOMPARE(f.boxes[1].text, std::string(kCreated));
        QCOMPARE(std::filesystem::file_size(path), std::uintmax_t(2000 * 256));
        QTest::qWait(150);
        QCOMPARE(f.boxes.size(), std::size_t(2));
        verifyIdle(f);
        QCOMPARE(f.endResult(), 0);
    }

    // A field length of 300 is refused by the recompute: its own message,
    // once, and the CSV file is not touched.
    void csvFieldLength300TouchesNoFile() {
        DialogFixture f;
        const std::string path = f.path("kept.csv");
        WriteFile(path, "keep me");
        f.setText(IDC_CSV_PATH, path);
        f.setText(IDC_CSV_FIELDLEN, "300");
        QCOMPARE(f.boxes.size(), std::size_t(1));
        f.command(IDOK);
        QCOMPARE(f.boxes.size(), std::size_t(2));
        QCOMPARE(f.boxes[1].text, std::string("項目長は256より小さい値を指定してください"));
        QCOMPARE(ReadFile(path), std::string("keep me"));
        QCOMPARE(RunState.active.load(), 0);
        QVERIFY(f.enabled(IDOK));
    }

    // The test creation empties an existing file even when the worker then
    // writes nothing; such a run is announced at the first check.
    void countZeroTruncatesAndIsAnnouncedAtFirstCheck() {
        DialogFixture f;
        const std::string path = f.path("old.txt");
        WriteFile(path, "old content");
        f.setText(IDC_TEXT_PATH, path);
        f.setText(IDC_TEXT_COUNT, "0");
        f.command(IDC_MAKE_TEXT);
        QCOMPARE(std::filesystem::file_size(path), std::uintmax_t(0));
        QVERIFY(f.boxes.empty());
        QVERIFY(f.waitForBoxes(1));
        QCOMPARE(f.boxes[0].text, std::string(kCreated));
        QCOMPARE(f.dlg->ticks.size(), std::size_t(1));
        QCOMPARE(f.dlg->ticks[0].id, RUN_TIMER_ID);
        QCOMPARE(std::filesystem::file_size(path), std::uintmax_t(0));
        verifyIdle(f);
    }

    // A run longer than the first check: every check before the notice saw
    // it going, and the notice came at the first check after it ended. Esc,
    // the close box and the exit command each ask while it writes, and No
    // leaves the run alone. The run is held at its
    // 50th progress step (the worker waits while this thread shows the
    // text) until two checks have passed.
    void longRunAnnouncedAtFirstCheckAfterItsEnd() {
        DialogFixture f;
        f.setText(IDC_TEXT_COUNT, "10000");
        f.setText(IDC_TEXT_PATH, f.path("long.txt"));
        bool refusedWhileWriting = false;
        auto* percent = qobject_cast<QLineEdit*>(f.widget(IDC_PERCENT));
        QVERIFY(percent);
        QObject::connect(percent, &QLineEdit::textChanged, percent, [&](const QString& text) {
            if (text != "50")
                return;
            PumpUntil([&] { return f.dlg->ticks.size() >= 2; });
            QTest::keyClick(f.window(), Qt::Key_Escape);
            f.window()->close();
            f.command(IDCANCEL);
            refusedWhileWriting = RunState.running.load() == 1 && f.endResult() == 0 &&
                                  f.window()->isVisible() && f.boxes.size() == 3;
        });
        f.command(IDC_MAKE_TEXT);
        QVERIFY(f.waitForBoxes(4));
        QVERIFY(refusedWhileWriting);
        QCOMPARE(f.boxes.size(), std::size_t(4));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f.boxes[std::size_t(i)].text, std::string("作成を中止しますか？"));
            QCOMPARE(f.boxes[std::size_t(i)].caption, std::string("MORVANE"));
        }
        QCOMPARE(f.boxes[3].text, std::string(kCreated));
        const auto& ticks = f.dlg->ticks;
        QVERIFY(ticks.size() >= 3);
        for (std::size_t i = 0; i + 1 < ticks.size(); ++i)
            QVERIFY(ticks[i].runGoing);
        QVERIFY(!ticks.back().runGoing);
        QCOMPARE(std::filesystem::file_size(f.path("long.txt")), std::uintmax_t(10000) * 256);
        verifyIdle(f);

        // Idle again: Esc now ends the dialog.
        QTest::keyClick(f.window(), Qt::Key_Escape);
        QTRY_COMPARE(f.endResult(), IDCANCEL);
    }

    // Enter or a shortcut can deliver a start command while a run is
    // active: it starts nothing and says nothing.
    void startWhileActiveIsIgnored() {
        DialogFixture f;
        f.setText(IDC_TEXT_COUNT, "100000");
        f.setText(IDC_TEXT_PATH, f.path("first.txt"));
        f.setText(IDC_CSV_PATH, f.path("second.csv"));
        f.command(IDC_MAKE_TEXT);
        QCOMPARE(RunState.active.load(), 1);
        f.command(IDOK);
        f.command(IDC_MAKE_TEXT);
        QVERIFY(f.boxes.empty());
        QVERIFY(!FileExists(f.path("second.csv")));
        QVERIFY(f.waitForBoxes(1));
        QTest::qWait(150);
        QCOMPARE(f.boxes.size(), std::size_t(1));
        QCOMPARE(f.boxes[0].caption, f.path("first.txt"));
    }

    // Switching the TEXT mode mid-run: the records before the switch keep
    // the alternating pattern, every record after it is digits only. The
    // CSV mode changes too, without touching the TEXT run.
    void textModeSwitchDuringRun() {
        DialogFixture f;
        f.setText(IDC_TEXT_COUNT, "100000");
        f.setText(IDC_TEXT_RECLEN, "10");
        const std::string path = f.path("modes.txt");
        f.setText(IDC_TEXT_PATH, path);
        // The switch is made while the worker waits for its first percent
        // text to be shown, so it falls exactly between records 1000 and
        // 1001.
        auto* percent = qobject_cast<QLineEdit*>(f.widget(IDC_PERCENT));
        QVERIFY(percent);
        QObject::connect(percent, &QLineEdit::textChanged, percent, [&](const QString& text) {
            if (text == "1") {
                qobject_cast<QAbstractButton*>(f.widget(IDC_TEXT_DIGITS))->click();
                qobject_cast<QAbstractButton*>(f.widget(IDC_CSV_LETTERS))->click();
            }
        });
        f.command(IDC_MAKE_TEXT);
        QVERIFY(f.waitForBoxes(1));
        QCOMPARE(GenSettings.textMode.load(), CharMode::Digits);
        QCOMPARE(GenSettings.csvMode.load(), CharMode::Letters);
        QVERIFY(f.checked(IDC_TEXT_DIGITS));
        QVERIFY(f.checked(IDC_CSV_LETTERS));

        const std::string data = ReadFile(path);
        QCOMPARE(data.size(), std::size_t(100000 * 12));
        std::size_t alternating = 0;
        for (std::size_t r = 0; r < 100000; ++r) {
            const std::string line = data.substr(r * 12, 12);
            QCOMPARE(line.substr(10), std::string("\r\n"));
            bool digitsOnly = true;
            for (int j = 0; j < 10; ++j)
                digitsOnly = digitsOnly && std::isdigit(static_cast<unsigned char>(line[j]));
            if (digitsOnly)
                continue;
            // Only the records before the switch may alternate.
            QCOMPARE(alternating, r);
            ++alternating;
            for (int j = 0; j < 10; ++j)
                QCOMPARE(bool(std::isalpha(static_cast<unsigned char>(line[j]))), j % 2 == 1);
        }
        QCOMPARE(alternating, std::size_t(1000));
    }

    void modeButtons_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("textMode");
        QTest::addColumn<int>("csvMode");
        QTest::newRow("text digits") << int(IDC_TEXT_DIGITS) << 1 << 3;
        QTest::newRow("text letters") << int(IDC_TEXT_LETTERS) << 2 << 3;
        QTest::newRow("csv digits") << int(IDC_CSV_DIGITS) << 3 << 1;
        QTest::newRow("csv letters") << int(IDC_CSV_LETTERS) << 3 << 2;
    }
    void modeButtons() {
        QFETCH(int, id);
        QFETCH(int, textMode);
        QFETCH(int, csvMode);
        DialogFixture f;
        QTest::mouseClick(f.widget(id), Qt::LeftButton);
        QCOMPARE(int(GenSettings.textMode.load()), textMode);
        QCOMPARE(int(GenSettings.csvMode.load()), csvMode);
        // And back to the alphanumeric button of the same trio.
        QTest::mouseClick(f.widget(id <= IDC_TEXT_ALNUM ? IDC_TEXT_ALNUM : IDC_CSV_ALNUM),
                          Qt::LeftButton);
        QCOMPARE(GenSettings.textMode.load(), CharMode::Alphanumeric);
        QCOMPARE(GenSettings.csvMode.load(), CharMode::Alphanumeric);
    }

    // A timer of another id is killed and nothing else happens.
    void otherTimerIsOnlyKilled() {
        DialogFixture f;
        f.dlg->SetTimer(7, 200, nullptr);
        QTest::qWait(100);
        QCOMPARE(f.dlg->ticks.size(), std::size_t(1));
        QCOMPARE(f.dlg->ticks[0].id, UINT_PTR(7));
        QVERIFY(f.boxes.empty());
        QVERIFY(f.enabled(IDC_MAKE_TEXT));
        QCOMPARE(f.text(IDC_PERCENT), std::string("0"));
    }

    // The path is read whole: it names exactly the file it holds, or the
    // start is refused before anything is touched; never another name.
    void pathIsReadWhole_data() {
        QTest::addColumn<QString>("name"); // appended to the folder and "/"
        QTest::addColumn<bool>("usable");
        // The folder's path and "/" take the rest of the lengths below.
        const int folderBytes = int(DialogFixture().path("").size());
        const QString kanji = QString::fromUtf8("漢");
        QTest::newRow("259 bytes") << QString(259 - folderBytes, 'p') << true;
        QTest::newRow("260 characters") << QString(260 - folderBytes, 'p') << true;
        QTest::newRow("short Japanese") << kanji.repeated(40) + ".txt" << true;
        // About 275 bytes: a name the old 259-byte read cut short.
        QTest::newRow("long Japanese")
            << kanji.repeated((275 - folderBytes - 4) / 3) + ".txt" << true;
        // A file name of several hundred bytes, more than any Linux file
        // system takes: the file cannot be made, and nothing else is.
        QTest::newRow("260 Japanese characters") << kanji.repeated(260 - folderBytes) << false;
    }
    void pathIsReadWhole() {
        QFETCH(QString, name);
        QFETCH(bool, usable);
        DialogFixture f;
        const std::string path = f.path(name.toStdString());
        f.paste(IDC_TEXT_PATH, path);
        QCOMPARE(f.text(IDC_TEXT_PATH), path);
        f.setText(IDC_TEXT_COUNT, "0");
        f.command(IDC_MAKE_TEXT);
        if (usable) {
            QVERIFY(f.waitForBoxes(1));
            QCOMPARE(f.boxes[0].text, std::string(kCreated));
            QCOMPARE(f.boxes[0].caption, path);
        } else {
            QCOMPARE(f.boxes.size(), std::size_t(1));
            QCOMPARE(f.boxes[0].text,
                     "ファイルを作成できませんでした\n" + path + "\nファイル名が長すぎます");
            QCOMPARE(f.boxes[0].caption, std::string("MORVANE"));
            QCOMPARE(RunState.active.load(), 0);
        }
        std::vector<std::string> made;
        for (const auto& entry : std::filesystem::directory_iterator(f.folder.path().toStdString()))
            made.push_back(entry.path().string());
        QCOMPARE(made, usable ? std::vector<std::string>{path} : std::vector<std::string>{});
    }

    // The exit command comes after the run has ended but before the timer's
    // check: the run's one message is shown first, then the dialog ends,
    // and no second message follows. The timer's ticks are held back
    // until the exit, so the run may take as long as it takes.
    void exitAnnouncesEndedRunFirst_data() {
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("disk full, Esc") << true << false;
        QTest::newRow("created, close box") << false << true;
    }
    void exitAnnouncesEndedRunFirst() {
        QFETCH(bool, diskFull);
        QFETCH(bool, closeBox);
        DialogFixture f;
        const std::string path = diskFull ? "/dev/full" : f.path("ended.txt");
        f.setText(IDC_TEXT_PATH, path);
        f.setText(IDC_TEXT_COUNT, "1000");
        int endResultAtBox = -1;
        f.onBox = [&](const MessageBoxRequest&) { endResultAtBox = f.endResult(); };
        auto hold = std::make_unique<TimerHold>(f.window());
        f.command(IDC_MAKE_TEXT);
        QVERIFY(PumpUntil([] { return RunState.active.load() == 0; }));
        QVERIFY(f.dlg->ticks.empty());
        QVERIFY(f.boxes.empty());

        if (closeBox)
            f.window()->close();
        else
            QTest::keyClick(f.window()->focusWidget(), Qt::Key_Escape);
        QCOMPARE(f.boxes.size(), std::size_t(1));
        QCOMPARE(endResultAtBox, 0);
        QCOMPARE(f.endResult(), IDCANCEL);
        if (diskFull) {
            QCOMPARE(f.boxes[0].text, std::string("DISK IS FULL"));
            QCOMPARE(f.boxes[0].caption, std::string("MORVANE"));
        } else {
            QCOMPARE(f.boxes[0].text, std::string(kCreated));
            QCOMPARE(f.boxes[0].caption, path);
            QCOMPARE(std::filesystem::file_size(path), std::uintmax_t(1000 * 256));
        }
        // The exit took the run's check away: no timer of the dialog is
        // left to tick and show a second message.
        hold.reset();
        for (const QTimer* timer : f.window()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            QVERIFY(!timer->isActive());
        QCOMPARE(f.boxes.size(), std::size_t(1));
        QVERIFY(f.dlg->ticks.empty());
    }

    // A window destroyed from outside ends an idle dialog at once, in
    // silence; a writing run is not cut off: the dialog ends after it, once
    // its end has been told.
    void lostWindowEndsOnceNoRunWrites() {
        {
            DialogFixture f;
            LoseWindowForTesting(f.dlg.get());
            QCOMPARE(f.endResult(), IDCANCEL);
            QVERIFY(f.boxes.empty());
        }
        DialogFixture f;
        f.setText(IDC_TEXT_COUNT, "10000");
        const std::string path = f.path("kept.txt");
        f.setText(IDC_TEXT_PATH, path);
        bool keptWhileWriting = false;
        auto* percent = qobject_cast<QLineEdit*>(f.widget(IDC_PERCENT));
        QObject::connect(percent, &QLineEdit::textChanged, percent, [&](const QString& text) {
            if (text != "50")
                return;
            LoseWindowForTesting(f.dlg.get());
            PumpUntil([&] { return f.dlg->ticks.size() >= 2; });
            keptWhileWriting = RunState.running.load() == 1 && f.endResult() == 0;
        });
        f.command(IDC_MAKE_TEXT);
        QVERIFY(f.waitForBoxes(1));
        QVERIFY(keptWhileWriting);
        QCOMPARE(f.boxes[0].text, std::string(kCreated));
        QCOMPARE(f.endResult(), IDCANCEL);
        QCOMPARE(std::filesystem::file_size(path), std::uintmax_t(10000) * 256);
    }

    // Zero CSV counts are empty runs, started and announced like any other.
    void zeroCsvCountsMakeEmptyFiles_data() {
        QTest::addColumn<int>("field");
        QTest::newRow("records") << int(IDC_CSV_COUNT);
        QTest::newRow("fields") << int(IDC_CSV_FIELDS);
    }
    void zeroCsvCountsMakeEmptyFiles() {
        QFETCH(int, field);
        DialogFixture f;
        const std::string path = f.path("empty.csv");
        WriteFile(path, "old content");
        f.setText(IDC_CSV_PATH, path);
        f.paste(field, "0");
        f.command(IDOK);
        QVERIFY(f.waitForBoxes(1));
        QCOMPARE(f.boxes[0].text, std::string(kCreated));
        QCOMPARE(std::filesystem::file_size(path), std::uintmax_t(0));
        verifyIdle(f);
    }

    // Failures are told as failures, never as a created file.
    void diskFullIsAnnounced() {
        DialogFixture f;
        f.setText(IDC_TEXT_PATH, "/dev/full");
        f.setText(IDC_TEXT_COUNT, "1000");
        f.command(IDC_MAKE_TEXT);
        QVERIFY(f.waitForBoxes(1));
        QTest::qWait(100);
        QCOMPARE(f.boxes.size(), std::size_t(1));
        QCOMPARE(f.boxes[0].text, std::string("DISK IS FULL"));
        QCOMPARE(f.boxes[0].caption, std::string("MORVANE"));
        verifyIdle(f);
    }

    // A write that fails mid-run: a file-size limit (EFBIG, told with the
    // system's reason) or a full device. The message tells what the file
    // holds, as the displays then show, where that can be told; a device
    // holds nothing to count, and its displays stay where the run got to.
    void failedRunLeavesTheBarAndTellsTheFile_data() {
        QTest::addColumn<bool>("sizeLimit");
        QTest::newRow("file-size limit") << true;
        QTest::newRow("/dev/full") << false;
    }
    void failedRunLeavesTheBarAndTellsTheFile() {
        QFETCH(bool, sizeLimit);
        DialogFixture f;
        f.setText(IDC_TEXT_PATH, sizeLimit ? f.path("limited.txt") : std::string("/dev/full"));
        // 1,000,000,000 bytes: the first staging block's write fails, a
        // tenth of the way.
        f.setText(IDC_TEXT_COUNT, "1000000");
        f.setText(IDC_TEXT_RECLEN, "998");
        std::string percentAtBox, bytesAtBox;
        int barAtBox = -1;
        f.onBox = [&](const MessageBoxRequest&) {
            percentAtBox = f.text(IDC_PERCENT);
            bytesAtBox = f.text(IDC_BYTES);
            barAtBox = f.progressPos();
        };
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limited = old;
        limited.rlim_cur = 1000000;
        if (sizeLimit)
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        f.command(IDC_MAKE_TEXT);
        const bool announced = f.waitForBoxes(1);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(announced);
        if (sizeLimit) {
            QCOMPARE(std::filesystem::file_size(f.path("limited.txt")), std::uintmax_t(1000000));
            QCOMPARE(f.boxes[0].text, std::string("ファイルの書き込みに失敗しました\n") +
                                          std::strerror(EFBIG) +
                                          "\nファイルには 1,000,000 バイトが書き込まれています");
            QCOMPARE(bytesAtBox, std::string("1,000,000"));
        } else {
            QCOMPARE(f.boxes[0].text, std::string("DISK IS FULL"));
            QVERIFY(bytesAtBox != "000,000,000");
        }
        QCOMPARE(f.boxes[0].caption, std::string("MORVANE"));
        if (sizeLimit) {
            QCOMPARE(percentAtBox, std::string("0"));
            QCOMPARE(barAtBox, 0);
        } else {
            QVERIFY2(percentAtBox != "0" && percentAtBox != "100", percentAtBox.c_str());
            QVERIFY(barAtBox > 0 && barAtBox < 99);
        }
        verifyIdle(f);
    }

    // After a stop or a failed write the bar, the percent and the bytes
    // display tell what the file holds against the job's bytes, as the end
    // box does, not the last step the run showed: a stop before the first
    // step holds bytes, and a step is shown once its bytes are staged,
    // which a failed write of a whole staging block (or of the one write
    // of a job smaller than a block) never gets into the file. Every
    // count is a multiple of 100, so the percent is the share in whole
    // percents.
    void displaysTellWhatTheFileHolds_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("length");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<qint64>("sizeLimit"); // 0: none
        QTest::addColumn<bool>("stopBeforeAStep");
        // 10,000,000,000 bytes, stopped once a step is shown.
        QTest::newRow("stop") << "10000000"
                              << "998" << true << qint64(0) << false;
        // 2,000,000,000,000 bytes, stopped once the file has bytes: a
        // step is 20 GB away.
        QTest::newRow("stop before the first step") << "2000000000"
                                                    << "998" << true << qint64(0) << true;
        // 1,000,000,000 bytes; the write that fails is a staging block's.
        QTest::newRow("file-size limit") << "1000000"
                                         << "998" << false << qint64(150000000) << false;
        // 256,000 bytes: every step is shown before the one write.
        QTest::newRow("file-size limit, job smaller than a block")
            << "1000"
            << "254" << false << qint64(100000) << false;
    }
    void displaysTellWhatTheFileHolds() {
        QFETCH(QString, count);
        QFETCH(QString, length);
        QFETCH(bool, stop);
        QFETCH(qint64, sizeLimit);
        QFETCH(bool, stopBeforeAStep);
        DialogFixture f;
        const std::string path = f.path("held.txt");
        f.setText(IDC_TEXT_PATH, path);
        f.setText(IDC_TEXT_COUNT, count.toStdString());
        f.setText(IDC_TEXT_RECLEN, length.toStdString());
        const std::int64_t jobBytes = GenSettings.textDataSize;
        f.yesNoAnswer = IDYES;
        std::string percentAtEnd, bytesAtEnd;
        int barAtEnd = -1;
        f.onBox = [&](const MessageBoxRequest& box) {
            if (box.type == MB_YESNO)
                return;
            percentAtEnd = f.text(IDC_PERCENT);
            bytesAtEnd = f.text(IDC_BYTES);
            barAtEnd = f.progressPos();
            // The dialog as its end box stands over it, for a person to
            // look at.
            const QByteArray dir = qgetenv("MORVANE_SCREENSHOT_DIR");
            if (!dir.isEmpty() && stop && !stopBeforeAStep)
                f.window()->grab().save(QDir(QString::fromUtf8(dir)).filePath("stopped_run.png"));
        };
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limited = old;
        limited.rlim_cur = rlim_t(sizeLimit);
        if (sizeLimit > 0)
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        f.command(IDC_MAKE_TEXT);
        if (stop) {
            std::error_code error;
            QVERIFY(PumpUntil([&] {
                return stopBeforeAStep ? std::filesystem::file_size(path, error) > 0
                                       : f.text(IDC_PERCENT) != "0";
            }));
            QTest::keyClick(f.window(), Qt::Key_Escape);
        }
        const bool announced = f.waitForBoxes(stop ? 2 : 1);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(announced);
        QCOMPARE(RunState.outcome, stop ? RunOutcome::Stopped : RunOutcome::WriteFailed);

        const auto held = std::int64_t(std::filesystem::file_size(path));
        QVERIFY(held > 0 && held < jobBytes);
        if (sizeLimit > 0)
            QCOMPARE(held, std::int64_t(sizeLimit));
        const int percent = int(held * 100 / jobBytes);
        if (stopBeforeAStep)
            QCOMPARE(percent, 0);
        QCOMPARE(bytesAtEnd, DigitGroups(held));
        QCOMPARE(percentAtEnd, std::to_string(percent));
        QCOMPARE(barAtEnd, percent);
        verifyIdle(f);
    }

    // A FIFO as output: the start command returns at once and the window
    // stays alive while the worker waits for the reader, who then gets the
    // job's bytes (never an empty stream first); or Esc and Yes end the
    // wait as they stop a run, with nothing written. Should the command
    // block, a reader comes after a while, and the checks fail rather than
    // hang.
    // Every end a run can come to is told in its own box, with what only
    // that run can tell after the text. The state is set as the worker
    // leaves it (the ends a dialog's run rarely meets: a record buffer
    // that cannot be had, a job the run refuses, a file that cannot be
    // opened after the start's check), then the run timer checks it.
    void everyEndIsToldInItsBox_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("error");
        QTest::addColumn<qint64>("bytesInFile");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fileCaption");
        QTest::newRow("success") << int(RunOutcome::Success) << 0 << qint64(-1) << QString(kCreated)
                                 << true;
        QTest::newRow("refused") << int(RunOutcome::Refused) << 0 << qint64(-1)
                                 << "設定値が範囲外のため作成できませんでした" << false;
        QTest::newRow("no memory") << int(RunOutcome::NoMemory) << ENOMEM << qint64(-1)
                                   << "メモリが不足しているため作成できませんでした" << false;
        QTest::newRow("open failed")
            << int(RunOutcome::OpenFailed) << ENOENT << qint64(-1)
            << "ファイルを開けませんでした\n指定したフォルダーがありません" << false;
        QTest::newRow("disk full")
            << int(RunOutcome::DiskFull) << ENOSPC << qint64(-1) << "DISK IS FULL" << false;
        QTest::newRow("write failed")
            << int(RunOutcome::WriteFailed) << EACCES << qint64(1002)
            << "ファイルの書き込みに失敗しました\n書き込む権限がありません\n"
               "ファイルには 1,002 バイトが書き込まれています"
            << false;
    }
    void everyEndIsToldInItsBox() {
        QFETCH(int, outcome);
        QFETCH(int, error);
        QFETCH(qint64, bytesInFile);
        QFETCH(QString, text);
        QFETCH(bool, fileCaption);
        DialogFixture f;
        const std::string path = f.path("ended.txt");
        QVERIFY(SetRunPath(RunParam, path));
        RunState.outcome = RunOutcome(outcome);
        RunState.error = error;
        RunState.bytesInFile = bytesInFile;
        f.dlg->SetTimer(RUN_TIMER_ID, 1, nullptr);
        QVERIFY(f.waitForBoxes(1));
        QCOMPARE(f.boxes.size(), std::size_t(1));
        QCOMPARE(f.boxes[0].text, text.toStdString());
        QCOMPARE(f.boxes[0].caption, fileCaption ? path : std::string("MORVANE"));
        verifyIdle(f);
    }

    void fifoOutputWaitsOffTheWindow_data() {
        QTest::addColumn<bool>("readerComes");
        QTest::newRow("a reader comes") << true;
        QTest::newRow("Esc and Yes") << false;
    }
    void fifoOutputWaitsOffTheWindow() {
        QFETCH(bool, readerComes);
        DialogFixture f;
        const std::string fifo = f.path("out.fifo");
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        f.setText(IDC_TEXT_COUNT, "1000");
        f.setText(IDC_TEXT_PATH, fifo);
        f.yesNoAnswer = IDYES;
        // What an earlier run left; this run has written nothing.
        RunState.bytesHandedOver = 123456;

        std::atomic<bool> returned{false};
        std::atomic<bool> rescued{false};
        std::string data;
        std::thread reader([&] {
            for (int i = 0; i < 100 && !returned; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!returned)
                rescued = true;
            else if (!readerComes)
                return;
            const int fd = ::open(fifo.c_str(), O_RDONLY);
            char buffer[65536];
            for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                data.append(buffer, std::size_t(n));
            if (fd >= 0)
                ::close(fd);
        });
        f.command(IDC_MAKE_TEXT);
        returned = true;
        QVERIFY(!rescued);
        QCOMPARE(RunState.active.load(), 1);
        if (!readerComes) {
            // The window answers while the worker waits.
            QTest::qWait(200);
            QCOMPARE(RunState.running.load(), 0);
            QTest::keyClick(f.window(), Qt::Key_Escape);
        }
        const bool announced = f.waitForBoxes(readerComes ? 1 : 2);
        reader.join();
        QVERIFY(announced);
        if (readerComes) {
            QCOMPARE(data.size(), std::size_t(1000 * 256));
            QCOMPARE(data.substr(data.size() - 2), std::string("\r\n"));
            QCOMPARE(f.boxes[0].text, std::string(kCreated));
        } else {
            QCOMPARE(f.boxes[0].text, std::string("作成を中止しますか？"));
            QCOMPARE(f.boxes[1].text,
                     std::string("作成を中止しました\n0 レコード、0 バイトを書き込みました"));
            QCOMPARE(f.boxes[1].caption, fifo);
            QCOMPARE(RunState.outcome, RunOutcome::Stopped);
        }
        verifyIdle(f);
    }
};

QTEST_MAIN(TestRunControl)
#include "test_run_control.moc"
