// Why a file cannot be made, as the dialog tells it: causes made real (a
// missing folder, a folder, a read-only file, a folder the user may not
// write in, a file another run or a check holds, a name too long) against the whole
// text of the box the start command shows. The real box is kept as a
// screenshot for a person to look at.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <string>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "dialog_fixture.h"
#include "platform/core/crt.h"
#include "platform/core/run_files.h"

namespace {

const std::string kCannotCreate = "ファイルを作成できませんでした";

// The superuser writes to any file and into any folder; without these
// capabilities this thread is refused as any other user is. Put back as
// they were at the end.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        syscall(SYS_capset, &m_header, reduced);
    }
    ~WithoutPermissionOverride() { syscall(SYS_capset, &m_header, m_saved); }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
};

} // namespace

class TestFileReasons : public QObject {
    Q_OBJECT

private slots:
    void causesMadeReal() {
        struct Case {
            const char* name;
            // Makes the cause in the fixture's folder and returns the path
            // to give.
            std::function<std::string(DialogFixture&)> make;
            // The whole box; {path} stands for the path given.
            std::string told;
        };
        const std::string cannot = kCannotCreate + "\n{path}\n";
        const Case cases[] = {
            {"missing folder", [](DialogFixture& f) { return f.path("no-such-folder/a.txt"); },
             cannot + "指定したフォルダーがありません"},
            {"a folder",
             [](DialogFixture& f) {
                 std::filesystem::create_directory(f.path("folder"));
                 return f.path("folder");
             },
             cannot + "フォルダーが指定されています"},
            {"read-only file",
             [](DialogFixture& f) {
                 WriteFile(f.path("readonly.txt"), "keep me");
                 chmod(f.path("readonly.txt").c_str(), 0444);
                 return f.path("readonly.txt");
             },
             cannot + "読み取り専用のファイルです"},
            {"folder without write permission",
             [](DialogFixture& f) {
                 std::filesystem::create_directory(f.path("closed"));
                 chmod(f.path("closed").c_str(), 0555);
                 return f.path("closed/a.txt");
             },
             cannot + "書き込む権限がありません"},
            // 100 kanji: 300 bytes of UTF-8, more than a Linux file system
            // takes in a name, in fewer characters than the field takes.
            {"name too long",
             [](DialogFixture& f) {
                 std::string name;
                 for (int i = 0; i < 100; ++i)
                     name += "漢";
                 return f.path(name);
             },
             cannot + "ファイル名が長すぎます"},
            // The lock of another run: a message of its own.
            {"file another run writes",
             [](DialogFixture& f) {
                 WriteFile(f.path("busy.txt"), "keep me");
                 return f.path("busy.txt");
             },
             "このファイルは他のプログラムが使用中です"},
            // A reader (a check of the file, as verify makes) holds it
            // too: the same message, since the dialog cannot tell who.
            {"file a check reads",
             [](DialogFixture& f) {
                 WriteFile(f.path("read.txt"), "keep me");
                 return f.path("read.txt");
             },
             "このファイルは他のプログラムが使用中です"},
        };
        for (const Case& c : cases) {
            DialogFixture f;
            const std::string path = c.make(f);
            const bool busy = std::string(c.name) == "file another run writes";
            const bool read = std::string(c.name) == "file a check reads";
            const int holder = busy   ? platform::OpenRunOutput(path.c_str(), nullptr)
                               : read ? platform::OpenCheckedInput(path.c_str())
                                      : -1;
            f.setText(IDC_TEXT_PATH, path);
            {
                WithoutPermissionOverride asAnyUser;
                f.command(IDC_MAKE_TEXT);
            }
            if (holder >= 0)
                QCOMPARE(platform::Close(holder), 0);
            std::string told = c.told;
            if (const auto at = told.find("{path}"); at != std::string::npos)
                told.replace(at, 6, path);
            QVERIFY2(f.boxes.size() == 1, c.name);
            QCOMPARE(f.boxes[0].text, told);
            QCOMPARE(f.boxes[0].caption, std::string("MORVANE"));
            QCOMPARE(RunState.active.load(), 0);
            if (busy) // emptied only by its holder, which wrote nothing
                QCOMPARE(ReadFile(path), std::string());
            if (std::string(c.name) == "read-only file" || read)
                QCOMPARE(ReadFile(path), std::string("keep me"));
            chmod(f.path("closed").c_str(), 0755);
        }
    }

    // The box as it is shown, for a person to look at: a folder given as
    // the output.
    void screenshotOfTheRefusal() {
        const char* dir = std::getenv("MORVANE_SCREENSHOT_DIR");
        if (!dir)
            QSKIP("MORVANE_SCREENSHOT_DIR is not set");
        DialogFixture f;
        SetMessageBoxHookForTesting(nullptr);
        std::filesystem::create_directory(f.path("フォルダー"));
        f.setText(IDC_TEXT_PATH, f.path("フォルダー"));
        bool saved = false;
        QString shown;
        QTimer::singleShot(200, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->text();
            saved = box->grab().save(QDir(QString::fromUtf8(dir)).filePath("refusal_folder.png"));
            box->accept();
        });
        f.command(IDC_MAKE_TEXT);
        QVERIFY(saved);
        QVERIFY(shown.endsWith(QString::fromUtf8("\nフォルダーが指定されています")));
    }
};

QTEST_MAIN(TestFileReasons)
#include "test_file_reasons.moc"
