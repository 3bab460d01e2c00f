// Shared pieces of the engine tests: reference data, temporary files, a
// window that records what a run shows, a write log and settings helpers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/gen_settings.h"
#include "engine/run.h"
#include "platform/core/wnd.h"

namespace enginetest {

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

// One thing a run showed: which display, and the bar position or the text.
struct ShownEvent {
    std::string target; // "bar", "percent" or "bytes"
    std::int64_t position = 0;
    std::string text;
    bool operator==(const ShownEvent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ShownEvent& event);

ShownEvent Bar(std::int64_t position);
ShownEvent Percent(const std::string& text);
ShownEvent Bytes(const std::string& text);

// Stand-in window of the three run displays. Every message lands in one
// shared log, in order; onEvent (when set) is called on the sending thread
// after each one is logged, which is the worker between two records.
class RecordingDisplays {
public:
    RecordingDisplays();  // points RunParam's display targets here
    ~RecordingDisplays(); // and clears them again

    std::vector<ShownEvent> events;
    std::function<void(const ShownEvent&)> onEvent;

private:
    class Window;
    friend class Window;
    void Log(ShownEvent event);

    std::vector<Window*> m_windows;
    CEdit m_bytes;
    CEdit m_percent;
    CProgressCtrl m_bar;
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

// The settings the program starts with, both modes back to Alphanumeric,
// and a run that builds a clock key and opens its path.
void ResetSettings();
void SetText(std::int64_t count, std::int64_t length, CharMode mode = CharMode::Alphanumeric);
// Sets csvRecordLength as the dialog derives it: (length + 1) * fields - 1.
void SetCsv(std::int64_t count, std::int64_t fields, std::int64_t length,
            CharMode mode = CharMode::Alphanumeric);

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

// "1,234,567" for the expected bytes displays, built independently of the
// engine's own grouping.
std::string Grouped(std::int64_t value);

// What a run shows for count records of recordBytes bytes each: its
// progress steps, then bar 100 and percent "100" at the end.
std::vector<ShownEvent> ExpectedDisplays(std::int64_t count, std::int64_t recordBytes);

// Splits a file into its lines, checking that each ends with CR LF.
std::vector<std::string> Lines(const std::string& file);

} // namespace enginetest
