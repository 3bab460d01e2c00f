// Shared pieces of the engine and command-line tests: reference data,
// temporary files, a recorder of a run's progress calls, a write log and
// a fixture for runs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/char_kernels.h"
#include "engine/char_mode.h"
#include "engine/job.h"
#include "engine/run.h"
#include "engine/staging_writer.h"

// What a test may see of a staging writer beyond its writes and results:
// whether it has set up for a run, has a block, and how much it holds.
struct StagingWriterProbe {
    static bool Initialized(const StagingWriter& writer) { return writer.m_initialized; }
    static bool HasBlock(const StagingWriter& writer) { return writer.m_buffer != nullptr; }
    static std::int32_t Pending(const StagingWriter& writer) { return writer.m_pending; }
};

namespace enginetest {

// Every character-kernel path this build and this CPU can run, portable
// first.
std::vector<CharKernelPath> AvailableKernelPaths();

// The two character tables, written out here rather than taken from the
// engine, so that the tests check the engine against them.
constexpr char kDigits[] = "0123456789";
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Outputs listed in a reference vector file of tests/data.
std::vector<std::uint64_t> ReadVector(const std::string& name);
// Whole contents of a file ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);
std::string ReadDataFile(const std::string& name);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path File(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// One call a run made on its progress target: a step, or the end.
struct ProgressEvent {
    bool end = false;
    int bar = 0;
    int percent = 0;
    std::int64_t bytes = 0;
    RunOutcome outcome = RunOutcome::None;
    int error = 0;
    bool operator==(const ProgressEvent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ProgressEvent& event);

ProgressEvent Step(int bar, int percent, std::int64_t bytes);
ProgressEvent End(RunOutcome outcome = RunOutcome::Success, int error = 0);

// The progress target of control while the object lives. Every call lands
// in events, in order; onEvent (when set) is called on the run's thread
// after each one is logged, which is between two records.
class ProgressRecorder final : public RunProgress {
public:
    explicit ProgressRecorder(RunControl& control);
    ~ProgressRecorder() override;

    void OnStep(int barPosition, int percent, std::int64_t bytesHandedOver) override;
    void OnEnd(RunOutcome outcome, int error) override;

    std::vector<ProgressEvent> events;
    std::function<void(const ProgressEvent&)> onEvent;

private:
    void Log(const ProgressEvent& event);

    RunControl& m_control;
};

// Every platform::Write of the process while the object lives: count asked and result.
struct ObservedWrite {
    unsigned int count;
    int result;
};
class WriteLog {
public:
    WriteLog();
    ~WriteLog();
    std::vector<ObservedWrite> Writes() const;
    std::vector<unsigned int> Counts() const;
};

// A test of runs: a TEXT and a CSV job (at first those of the dialog's
// program-start settings), a target and a control of its own (a clock key,
// the job's mode for every record, a stop request the test may set), the
// result of its last run, and a temporary directory.
class RunTest : public testing::Test {
protected:
    RunTest() { control.stop = &stop; }

    void SetText(std::int64_t count, std::int64_t length, CharMode mode = CharMode::Alphanumeric) {
        textJob = Job::Text(count, length, mode);
    }
    void SetCsv(std::int64_t count, std::int64_t fields, std::int64_t length,
                CharMode mode = CharMode::Alphanumeric) {
        csvJob = Job::Csv(count, fields, length, mode);
    }
    // Runs the job of that kind into path on this thread; the result
    // lands in result.
    void RunText(const std::filesystem::path& path) { RunInto(textJob, path); }
    void RunCsv(const std::filesystem::path& path) { RunInto(csvJob, path); }
    void RunInto(const Job& job, const std::filesystem::path& path) {
        target.path = path.string();
        result = ::Run(job, target, control);
    }

    Job textJob = Job::Text(1000000, 256, CharMode::Alphanumeric);
    Job csvJob = Job::Csv(1000000, 32, 8, CharMode::Alphanumeric);
    RunTarget target;
    RunControl control;
    std::atomic<std::int32_t> stop{0};
    RunResult result;
    TempDir dir;
};

// Every clock reading gives 1700000000 while the object lives.
class FixedClock {
public:
    FixedClock();
    ~FixedClock();
};

bool AllOf(const std::string& bytes, const char* alphabet);

} // namespace enginetest

namespace enginetest {

// What a whole run reports for count records of recordBytes bytes each:
// its progress steps, then a successful end.
std::vector<ProgressEvent> ExpectedProgress(std::int64_t count, std::int64_t recordBytes);

// Splits a file into its lines, checking that each ends with CR LF.
std::vector<std::string> Lines(const std::string& file);

} // namespace enginetest
