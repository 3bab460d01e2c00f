/*
 * Gives the engine tests their files, their expected values and their view into a run. Observers
 * work by registration: a constructor hooks an object into the run control, the platform's write
 * call or the engine's clock, and the destructor unhooks it, so it must exist before the run
 * starts and outlast it. Progress calls become events that compare directly with the list
 * ExpectedProgress works out. Writes go to a log shared by the whole process and guarded by a
 * mutex.
 */
#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <ostream>
#include <random>
#include <sstream>

#include "engine/clock_key.h"
#include "engine/job.h"
#include "platform/core/crt.h"

namespace enginetest {

// The order matters to callers: the last entry is taken as the widest path, and the default path
// is checked against it.
std::vector<CharKernelPath> AvailableKernelPaths() {
    std::vector<CharKernelPath> paths;
    for (const CharKernelPath p :
         {CharKernelPath::Portable, CharKernelPath::Avx2, CharKernelPath::Avx512}) {
        if (CharKernelPathAvailable(p))
            paths.push_back(p);
    }
    return paths;
}

std::vector<std::uint64_t> ReadVector(const std::string& name) {
    std::ifstream in(std::string(MORVANE_TEST_DATA_DIR) + "/" + name);
    std::vector<std::uint64_t> values;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        values.push_back(std::stoull(line));
    }
    return values;
}

std::string ReadFile(const std::filesystem::path& path) {
    // Opening at the end makes tellg give the size; binary mode keeps CR LF as it is in the file.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return "";
    std::string bytes(std::size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

std::string ReadDataFile(const std::string& name) {
    return ReadFile(std::filesystem::path(MORVANE_TEST_DATA_DIR) / name);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed before the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

TempDir::TempDir() {
    std::random_device random;
    m_path = std::filesystem::temp_directory_path() /
             ("morvane-engine-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::ostream& operator<<(std::ostream& out, const ProgressEvent& event) {
    if (event.end)
        return out << "end:" << int(event.outcome) << "/" << event.error;
    return out << "step:" << event.bar << "/" << event.percent << "/" << event.bytes;
}

ProgressEvent Step(int bar, int percent, std::int64_t bytes) {
    return {false, bar, percent, bytes, RunOutcome::None, 0};
}

ProgressEvent End(RunOutcome outcome, int error) {
    return {true, 0, 0, 0, outcome, error};
}

// Keeps a reference, so control must outlive the recorder. A control has one progress target, and
// the destructor clears it without restoring an earlier one.
ProgressRecorder::ProgressRecorder(RunControl& control) : m_control(control) {
    m_control.progress = this;
}

ProgressRecorder::~ProgressRecorder() {
    m_control.progress = nullptr;
}

void ProgressRecorder::OnStep(int barPosition, int percent, std::int64_t bytesHandedOver) {
    Log(Step(barPosition, percent, bytesHandedOver));
}

void ProgressRecorder::OnEnd(RunOutcome outcome, int error) {
    Log(End(outcome, error));
}

void ProgressRecorder::Log(const ProgressEvent& event) {
    // Logged first, so that onEvent already finds the event at the back of events.
    events.push_back(event);
    if (onEvent)
        onEvent(event);
}

namespace {
// The observer is a plain function with no object passed to it, so its log has to be global. The
// lock is there because a block may be written while other threads make the next one.
std::mutex g_writesMutex;
std::vector<ObservedWrite> g_writes;

void ObserveWrite(int, unsigned int count, int result) {
    std::lock_guard lock(g_writesMutex);
    g_writes.push_back({count, result});
}
} // namespace

WriteLog::WriteLog() {
    {
        // The log is emptied before the observer is installed; the other way round, early writes
        // could be lost.
        std::lock_guard lock(g_writesMutex);
        g_writes.clear();
    }
    platform::SetWriteObserver(ObserveWrite);
}

WriteLog::~WriteLog() {
    platform::SetWriteObserver(nullptr);
}

std::vector<ObservedWrite> WriteLog::Writes() const {
    std::lock_guard lock(g_writesMutex);
    return g_writes;
}

std::vector<unsigned int> WriteLog::Counts() const {
    std::vector<unsigned int> counts;
    // Walks the copy Writes returns. Taking the mutex here as well would deadlock, since Writes
    // locks it itself.
    for (const ObservedWrite& write : Writes())
        counts.push_back(write.count);
    return counts;
}

FixedClock::FixedClock() {
    SetClockForTesting([](std::int64_t* out) -> std::int64_t {
        if (out)
            *out = 1700000000;
        return 1700000000;
    });
}

FixedClock::~FixedClock() {
    SetClockForTesting(nullptr);
}

bool AllOf(const std::string& bytes, const char* alphabet) {
    // strchr also finds the terminating zero of the alphabet, so a zero byte has to be ruled out
    // first.
    return std::all_of(bytes.begin(), bytes.end(),
                       [&](char c) { return c != '\0' && std::strchr(alphabet, c) != nullptr; });
}

} // namespace enginetest

namespace enginetest {

std::vector<ProgressEvent> ExpectedProgress(std::int64_t count, std::int64_t recordBytes) {
    std::vector<ProgressEvent> shown;
    // From 100 records on there is one step per interval: 10,000 records give 100 steps of 100
    // records. The division rounds down, so 250 records give an interval of 2 and 125 steps, the
    // last with percent 125.
    const std::int64_t interval = count / 100;
    if (interval > 0) {
        for (std::int64_t k = 1; k * interval <= count; ++k)
            shown.push_back(Step(int(k - 1), int(k), k * interval * recordBytes));
    } else {
        // Below 100 records each one is a step, its bar standing at the percentage before it: 3
        // records give 0/33, 33/66 and 66/100. With a count of 0 the loop never divides and just
        // the end is reported.
        for (std::int64_t i = 1; i <= count; ++i)
            shown.push_back(
                Step(int((i - 1) * 100 / count), int(i * 100 / count), i * recordBytes));
    }
    shown.push_back(End());
    return shown;
}

std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < file.size()) {
        const std::size_t end = file.find("\r\n", start);
        if (end == std::string::npos) {
            // A non-fatal failure, as ASSERT cannot be used in a function that returns a value;
            // the lines found so far are still returned.
            ADD_FAILURE() << "bytes after the last line end at " << start;
            break;
        }
        lines.push_back(file.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace enginetest
