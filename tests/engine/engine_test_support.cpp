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

#include "engine/random_chars.h"
#include "platform/core/crt.h"

namespace enginetest {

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
    std::ofstream(path, std::ios::binary) << bytes;
}

TempDir::TempDir() {
    std::random_device random;
    m_path = std::filesystem::temp_directory_path() /
             ("morvane-engine-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::ostream& operator<<(std::ostream& out, const ShownEvent& event) {
    out << event.target << ":";
    if (event.target == "bar")
        return out << event.position;
    return out << '"' << event.text << '"';
}

ShownEvent Bar(std::int64_t position) {
    return {"bar", position, ""};
}
ShownEvent Percent(const std::string& text) {
    return {"percent", 0, text};
}
ShownEvent Bytes(const std::string& text) {
    return {"bytes", 0, text};
}

class RecordingDisplays::Window : public WindowHandle {
public:
    Window(RecordingDisplays& owner, std::string target) : m_owner(owner), m_target(target) {}
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == PBM_SETPOS)
            m_owner.Log({m_target, std::int64_t(wParam), ""});
        else if (message == WM_SETTEXT)
            m_owner.Log({m_target, 0, reinterpret_cast<const char*>(lParam)});
        else
            m_owner.Log({m_target + "?" + std::to_string(message), 0, ""});
        return TRUE;
    }
    BOOL Enable(BOOL) override { return FALSE; }
    BOOL Show(int) override { return FALSE; }
    void Focus() override {}
    BOOL IsEnabled() const override { return TRUE; }
    BOOL IsVisible() const override { return TRUE; }
    int ControlId() const override { return 0; }

private:
    RecordingDisplays& m_owner;
    std::string m_target;
};

RecordingDisplays::RecordingDisplays() {
    m_windows = {new Window(*this, "bytes"), new Window(*this, "percent"),
                 new Window(*this, "bar")};
    m_bytes.Attach(m_windows[0]);
    m_percent.Attach(m_windows[1]);
    m_bar.Attach(m_windows[2]);
    RunParam.bytesEdit = &m_bytes;
    RunParam.percentEdit = &m_percent;
    RunParam.progressBar = &m_bar;
}

RecordingDisplays::~RecordingDisplays() {
    RunParam.bytesEdit = nullptr;
    RunParam.percentEdit = nullptr;
    RunParam.progressBar = nullptr;
    for (Window* window : m_windows)
        delete window;
}

void RecordingDisplays::Log(ShownEvent event) {
    events.push_back(event);
    if (onEvent)
        onEvent(event);
}

namespace {
std::mutex g_writesMutex;
std::vector<ObservedWrite> g_writes;

void ObserveWrite(int, unsigned int count, int result) {
    std::lock_guard lock(g_writesMutex);
    g_writes.push_back({count, result});
}
} // namespace

WriteLog::WriteLog() {
    {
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
    for (const ObservedWrite& write : Writes())
        counts.push_back(write.count);
    return counts;
}

void ResetSettings() {
    GenSettings.textRecordCount = 1000000;
    GenSettings.textRecordLength = 256;
    GenSettings.textDataSize = 0;
    GenSettings.textMode = CharMode::Alphanumeric;
    GenSettings.csvRecordCount = 1000000;
    GenSettings.csvFieldCount = 32;
    GenSettings.csvFieldLength = 8;
    GenSettings.csvRecordLength = 0;
    GenSettings.csvDataSize = 0;
    GenSettings.csvMode = CharMode::Alphanumeric;
    RunParam.hasKey = false;
    RunParam.outputFd = -1;
}

void SetText(std::int64_t count, std::int64_t length, CharMode mode) {
    GenSettings.textRecordCount = count;
    GenSettings.textRecordLength = length;
    GenSettings.textMode = mode;
}

void SetCsv(std::int64_t count, std::int64_t fields, std::int64_t length, CharMode mode) {
    GenSettings.csvRecordCount = count;
    GenSettings.csvFieldCount = fields;
    GenSettings.csvFieldLength = length;
    GenSettings.csvRecordLength = (length + 1) * fields - 1;
    GenSettings.csvMode = mode;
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

namespace {
void SetPath(const std::filesystem::path& path) {
    const std::string text = path.string();
    std::memset(RunParam.path, 0, sizeof RunParam.path);
    std::strncpy(RunParam.path, text.c_str(), sizeof RunParam.path - 1);
}
} // namespace

void RunText(const std::filesystem::path& path) {
    SetPath(path);
    PrepareRun();
    TextRunThread(&RunParam);
}

void RunCsv(const std::filesystem::path& path) {
    SetPath(path);
    PrepareRun();
    CsvRunThread(&RunParam);
}

bool AllOf(const std::string& bytes, const char* alphabet) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [&](char c) { return c != '\0' && std::strchr(alphabet, c) != nullptr; });
}

} // namespace enginetest

namespace enginetest {

std::string Grouped(std::int64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

std::vector<ShownEvent> ExpectedDisplays(std::int64_t count, std::int64_t recordBytes) {
    std::vector<ShownEvent> shown;
    const std::int64_t interval = count / 100;
    if (interval > 0) {
        for (std::int64_t k = 1; k * interval <= count; ++k) {
            shown.push_back(Bar(k - 1));
            shown.push_back(Percent(std::to_string(k)));
            shown.push_back(Bytes(Grouped(k * interval * recordBytes)));
        }
    } else {
        for (std::int64_t i = 1; i <= count; ++i) {
            shown.push_back(Bar((i - 1) * 100 / count));
            shown.push_back(Percent(std::to_string(i * 100 / count)));
            shown.push_back(Bytes(Grouped(i * recordBytes)));
        }
    }
    shown.push_back(Bar(100));
    shown.push_back(Percent("100"));
    return shown;
}

std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < file.size()) {
        const std::size_t end = file.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "bytes after the last line end at " << start;
            break;
        }
        lines.push_back(file.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace enginetest
