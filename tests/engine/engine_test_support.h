// Shared pieces of the engine and command-line tests: reference data,
// temporary files, a recorder of a run's progress calls, a write log and
// settings helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/char_kernels.h"
#include "engine/gen_settings.h"
#include "engine/run.h"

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

// The run's progress target while the object lives (RunParam.progress).
// Every call lands in events, in order; onEvent (when set) is called on
// the run's thread after each one is logged, which is between two records.
class ProgressRecorder final : public RunProgress {
public:
    ProgressRecorder();
    ~ProgressRecorder() override;

    void OnStep(int barPosition, int percent, std::int64_t bytesHandedOver) override;
    void OnEnd(RunOutcome outcome, int error) override;

    std::vector<ProgressEvent> events;
    std::function<void(const ProgressEvent&)> onEvent;

private:
    void Log(const ProgressEvent& event);
};

// Every _write of the process while the object lives: count asked and result.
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

// The settings the program starts with, and a run that builds a clock key
// and opens its path.
void ResetSettings();
void SetText(std::int64_t count, std::int64_t length, CharMode mode = CharMode::Alphanumeric);
// Sets csvRecordLength as the dialog derives it: (length + 1) * fields - 1.
void SetCsv(std::int64_t count, std::int64_t fields, std::int64_t length,
            CharMode mode = CharMode::Alphanumeric);

// A test that starts and ends with the program-start settings, and has a
// temporary directory of its own.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override { ResetSettings(); }
    void TearDown() override { ResetSettings(); }

    TempDir dir;
};

// Every clock reading gives 1700000000 while the object lives.
class FixedClock {
public:
    FixedClock();
    ~FixedClock();
};

// Runs a worker routine on this thread with RunParam.path set to path,
// after PrepareRun, as a dialog would have it.
void RunText(const std::filesystem::path& path);
void RunCsv(const std::filesystem::path& path);

bool AllOf(const std::string& bytes, const char* alphabet);

} // namespace enginetest

namespace enginetest {

// What a whole run reports for count records of recordBytes bytes each:
// its progress steps, then a successful end.
std::vector<ProgressEvent> ExpectedProgress(std::int64_t count, std::int64_t recordBytes);

// Splits a file into its lines, checking that each ends with CR LF.
std::vector<std::string> Lines(const std::string& file);

} // namespace enginetest
