// The dialog's taskbar button through the platform's taskbar interface,
// recorded: the states and values in the order the dialog gives them for
// a run, a failed run and a stopped one.
#include <QtTest>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dialog_fixture.h"

namespace {

// Records the calls as "normal", "error", "none" and, for a stretch of
// values, "values" once, checking that they only grow; the message boxes
// come in between as "box".
class TaskbarRecorder : public TaskbarProgress {
public:
    void SetState(TaskbarState state) override {
        add(state == TaskbarState::Normal  ? "normal"
            : state == TaskbarState::Error ? "error"
                                           : "none");
    }
    void SetValue(int completed, int total) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (total != 100 || completed < m_last || completed > 100)
            m_faults.push_back(std::to_string(completed) + "/" + std::to_string(total));
        m_last = completed;
        if (m_calls.empty() || m_calls.back() != "values")
            m_calls.push_back("values");
        m_values.push_back(completed);
    }
    void add(const std::string& call) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
        m_last = 0;
    }
    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::vector<int> values() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_values;
    }
    std::vector<std::string> faults() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_faults;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::vector<int> m_values;
    std::vector<std::string> m_faults;
    int m_last = 0;
};

using Calls = std::vector<std::string>;

} // namespace

class TestTaskbar : public QObject {
    Q_OBJECT

private slots:
    void init() {
        recorder = std::make_unique<TaskbarRecorder>();
        SetTaskbarProgressForTesting(recorder.get());
    }
    void cleanup() {
        SetTaskbarProgressForTesting(nullptr);
        recorder.reset();
    }

    // Normal from 0 to 100 while it writes, nothing once it has ended.
    void run() {
        DialogFixture f;
        f.onBox = [&](const MessageBoxRequest&) { recorder->add("box"); };
        f.setText(IDC_TEXT_COUNT, "1000");
        f.setText(IDC_TEXT_PATH, f.path("run.txt"));
        f.command(IDC_MAKE_TEXT);
        QVERIFY(f.waitForBoxes(1));
        QCOMPARE(recorder->calls(), (Calls{"normal", "values", "none", "box"}));
        const std::vector<int> values = recorder->values();
        QCOMPARE(values.front(), 0);
        QCOMPARE(values.back(), 100);
        QVERIFY(values.size() >= 101); // a value a progress step
        QVERIFY(recorder->faults().empty());
    }

    // A failed run shows the error state until its message is closed.
    void failure() {
        DialogFixture f;
        f.onBox = [&](const MessageBoxRequest&) { recorder->add("box"); };
        f.setText(IDC_TEXT_COUNT, "1000");
        f.setText(IDC_TEXT_PATH, "/dev/full");
        f.command(IDC_MAKE_TEXT);
        QVERIFY(f.waitForBoxes(1));
        QCOMPARE(f.boxes[0].text, std::string("DISK IS FULL"));
        QCOMPARE(recorder->calls(), (Calls{"normal", "values", "error", "box", "none"}));
        QVERIFY(recorder->faults().empty());
    }

    // A stopped run clears the button before its message.
    void stop() {
        DialogFixture f;
        f.yesNoAnswer = IDYES;
        f.onBox = [&](const MessageBoxRequest&) { recorder->add("box"); };
        f.setText(IDC_TEXT_COUNT, "9999999");
        f.setText(IDC_TEXT_RECLEN, "1000");
        f.setText(IDC_TEXT_PATH, f.path("stopped.txt"));
        f.command(IDC_MAKE_TEXT);
        QVERIFY(PumpUntil([&] { return f.text(IDC_PERCENT) != "0"; }));
        QTest::keyClick(f.window(), Qt::Key_Escape);
        QVERIFY(f.waitForBoxes(2));
        QCOMPARE(RunState.outcome, RunOutcome::Stopped);
        // The question comes while the values still grow.
        Calls calls = recorder->calls();
        calls.erase(std::remove(calls.begin(), calls.end(), "box"), calls.end());
        QCOMPARE(calls.front(), std::string("normal"));
        QCOMPARE(recorder->calls().back(), std::string("box"));
        QCOMPARE(calls.back(), std::string("none"));
        QCOMPARE(std::count(calls.begin(), calls.end(), "none"), 1);
        QCOMPARE(std::count(calls.begin(), calls.end(), "error"), 0);
        QVERIFY(recorder->values().back() < 100);
        QVERIFY(recorder->faults().empty());
    }

    // A refused start leaves the button alone.
    void refusedStart() {
        DialogFixture f;
        f.setText(IDC_TEXT_PATH, "");
        f.command(IDC_MAKE_TEXT);
        QCOMPARE(f.boxes.size(), std::size_t(1));
        QVERIFY(recorder->calls().empty());
    }

private:
    std::unique_ptr<TaskbarRecorder> recorder;
};

QTEST_MAIN(TestTaskbar)
#include "test_taskbar.moc"
