// The job's bytes are not rebuilt here: the engine's own run writes them
// into a pipe on a second thread, and this side reads the pipe and the file
// in equal chunks and compares them. So the bytes checked against are the
// bytes a run makes, by construction, with no second copy of the record
// layout to drift from it; memory is the run's staging block and two
// chunks, whatever the file's size; and generating and comparing overlap.
//
// The thread is joined (the run record and generator are the process's
// one each, and must be free again when the check ends), which is why it is
// a std::thread rather than the detached workers of the dialog. When the
// check stops early the pipe's read end is closed: a run blocked on a full
// pipe then fails its write at once instead of filling it to the end, and
// the stop request ends a run between records. A write to a pipe with no
// reader raises SIGPIPE on POSIX systems, so that signal is ignored while
// the run goes on.
#include "cli/verify.h"

#include "cli/json_reports.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "cli/console.h"
#include "cli/progress_line.h"
#include "engine/digit_groups.h"
#include "engine/gen_settings.h"
#include "engine/run.h"

namespace {

constexpr std::size_t kChunkBytes = std::size_t(1) << 20;
// Bytes shown of the expected and the found text at a difference.
constexpr std::size_t kShownBytes = 8;

#ifdef _WIN32
int ReadSome(int fd, char* data, std::size_t count) {
    return _read(fd, data, unsigned(count));
}
void CloseDescriptor(int fd) {
    _close(fd);
}
bool MakePipe(int fds[2]) {
    return _pipe(fds, unsigned(kChunkBytes), _O_BINARY) == 0;
}
#else
int ReadSome(int fd, char* data, std::size_t count) {
    return int(read(fd, data, count));
}
void CloseDescriptor(int fd) {
    close(fd);
}
bool MakePipe(int fds[2]) {
    if (pipe(fds) != 0)
        return false;
#ifdef F_SETPIPE_SZ
    // Fewer, larger reads; a refusal (above the system's limit) costs only
    // speed.
    fcntl(fds[0], F_SETPIPE_SZ, int(kChunkBytes));
#endif
    return true;
}
#endif

// Reads until count bytes, the end or an error. Returns the bytes read, or
// -1 with errno set when an error came before any end.
std::int64_t ReadFull(int fd, char* data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const int n = ReadSome(fd, data + done, std::min(count - done, std::size_t(1) << 30));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += std::size_t(n);
    }
    return std::int64_t(done);
}

// Tells whether the run opened its output (and so will close it): a run
// reports its end only then.
class EndWatch final : public RunProgress {
public:
    void OnStep(int, int, std::int64_t) override {}
    void OnEnd(RunOutcome, int) override { m_ended = true; }
    bool Ended() const { return m_ended; }

private:
    bool m_ended = false;
};

// The job's run on its own thread, writing into a pipe whose read end this
// side holds.
class Regeneration {
public:
    Regeneration(const CliJob& job, const PartRange& part) {
        if (!MakePipe(m_fds))
            return;
        m_started = true;
        StorePart(job, part, GenSettings, RunParam);
        RunParam.hasKey = true;
        std::memcpy(RunParam.key, job.key, sizeof RunParam.key);
        RunParam.outputFd = m_fds[1];
        RunParam.progress = &m_watch;
#ifndef _WIN32
        m_previousPipeHandler = std::signal(SIGPIPE, SIG_IGN);
#endif
        PrepareRun();
        const bool text = job.kind == JobKind::Text;
        m_thread = std::thread([this, text] {
            if (text)
                TextRunThread(&RunParam);
            else
                CsvRunThread(&RunParam);
            // A run that ended before it took the pipe leaves it open.
            if (!m_watch.Ended())
                CloseDescriptor(m_fds[1]);
        });
    }

    ~Regeneration() {
        Stop();
    }

    bool Started() const {
        return m_started;
    }
    int ReadEnd() const {
        return m_fds[0];
    }

    // Ends the run (at once, if it has more to write) and waits for it.
    // Returns true when it made every byte of the job.
    bool Stop() {
        if (!m_started)
            return false;
        m_started = false;
        RunState.stopRequested.store(1);
        CloseDescriptor(m_fds[0]);
        m_thread.join();
        RunParam.progress = nullptr;
        RunParam.outputFd = -1;
        RunParam.firstRecord = 0;
#ifndef _WIN32
        std::signal(SIGPIPE, m_previousPipeHandler == SIG_ERR ? SIG_DFL : m_previousPipeHandler);
#endif
        return RunState.outcome == RunOutcome::Success;
    }

private:
    int m_fds[2] = {-1, -1};
    bool m_started = false;
    EndWatch m_watch;
    std::thread m_thread;
#ifndef _WIN32
    void (*m_previousPipeHandler)(int) = SIG_DFL;
#endif
};

std::string Verdict(const std::string& name, const std::string& what) {
    return name + ": " + what + "\n";
}

VerifyResult Differs(std::string message, const char* outcome, std::int64_t offset,
                     std::string_view expected, std::string_view found) {
    VerifyResult result{kExitRunFailed, std::move(message)};
    result.outcome = outcome;
    result.compared = offset;
    result.offset = offset;
    result.expected = expected;
    result.found = found;
    return result;
}

} // namespace

std::string QuoteBytes(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string text = "\"";
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (u >= 0x20 && u < 0x7F) {
            text += c;
        } else {
            text += "\\x";
            text += kHex[u >> 4];
            text += kHex[u & 15];
        }
    }
    return text + "\"";
}

std::string DescribeOffset(const CliJob& job, const PartRange& part, std::int64_t offset) {
    const std::int64_t recordBytes = job.RecordBytes();
    const std::int64_t record = part.firstRecord + offset / recordBytes + 1;
    const std::int64_t at = offset % recordBytes;
    std::string text = "record " + DigitGroups(record) + ", ";
    if (at >= job.RecordLength())
        return text + "line end";
    if (job.kind == JobKind::Text)
        return text + "character " + DigitGroups(at + 1);
    const std::int64_t field = at / (job.fieldLength + 1) + 1;
    const std::int64_t inField = at % (job.fieldLength + 1);
    if (inField == job.fieldLength)
        return text + "comma after field " + DigitGroups(field);
    return text + "field " + DigitGroups(field) + ", character " + DigitGroups(inField + 1);
}

VerifyResult VerifyDescriptor(const CliJob& job, int fd, const std::string& name,
                              const std::function<void(std::int64_t)>& progress) {
    const PartRange part = PartOf(job);
    const std::string whose = part.Whole() ? "the job" : PartText(part) + " of the job";
    Regeneration regeneration(job, part);
    if (!regeneration.Started())
        return {kExitUsage,
                "cannot make the job's bytes: " + std::string(std::strerror(errno)) + "\n"};

    std::vector<char> expected(kChunkBytes);
    std::vector<char> found(kChunkBytes);
    std::int64_t offset = 0;
    for (;;) {
        const std::int64_t made = ReadFull(regeneration.ReadEnd(), expected.data(), kChunkBytes);
        if (made <= 0)
            break; // the run has closed its end (or cannot go on: told below)
        const std::int64_t read = ReadFull(fd, found.data(), std::size_t(made));
        if (read < 0)
            return {kExitUsage, "cannot read " + name + ": " + std::strerror(errno) + "\n"};
        const auto [e, f] = std::mismatch(expected.data(), expected.data() + read, found.data());
        const std::int64_t same = e - expected.data();
        if (same < read) {
            const std::size_t shown = std::size_t(std::min<std::int64_t>(read - same, kShownBytes));
            return Differs(Verdict(name, "differs from " + whose + " at byte offset " +
                                             DigitGroups(offset + same) + " (" +
                                             DescribeOffset(job, part, offset + same) +
                                             "): expected " + QuoteBytes({e, shown}) + ", found " +
                                             QuoteBytes({f, shown})),
                           "differs", offset + same, {e, shown}, {f, shown});
        }
        if (read < made) {
            const std::int64_t missing = part.bytes - offset - read;
            const std::size_t shown = std::size_t(std::min<std::int64_t>(made - read, kShownBytes));
            return Differs(Verdict(name, "shorter than " + whose + ": it ends at byte offset " +
                                             DigitGroups(offset + read) + " (" +
                                             DescribeOffset(job, part, offset + read) +
                                             "), where " + whose + " has " + DigitGroups(missing) +
                                             (missing == 1 ? " more byte: " : " more bytes: ") +
                                             QuoteBytes({expected.data() + read, shown}) +
                                             (missing > std::int64_t(shown) ? "..." : "")),
                           "shorter", offset + read, {expected.data() + read, shown}, {});
        }
        offset += made;
        if (progress)
            progress(offset);
    }
    if (!regeneration.Stop() || offset != part.bytes)
        return {kExitUsage, "the job's bytes to compare with ended early" +
                                (RunState.error ? ": " + std::string(std::strerror(RunState.error))
                                                : std::string()) +
                                "\n"};

    // The job is done; the file must be too.
    // One byte past those shown tells whether to say there are more.
    char more[kShownBytes + 1];
    const std::int64_t extra = ReadFull(fd, more, sizeof more);
    if (extra < 0)
        return {kExitUsage, "cannot read " + name + ": " + std::strerror(errno) + "\n"};
    if (extra > 0) {
        const std::size_t shown = std::min(std::size_t(extra), kShownBytes);
        return Differs(Verdict(name, "longer than " + whose + ": it goes on past byte offset " +
                                         DigitGroups(offset) + ", where " + whose + " ends, with " +
                                         QuoteBytes({more, shown}) +
                                         (std::size_t(extra) > shown ? "..." : "")),
                       "longer", offset, {}, {more, shown});
    }
    VerifyResult match{kExitSuccess,
                       Verdict(name, "matches " + whose + " (" + DigitGroups(offset) + " bytes)")};
    match.outcome = "match";
    match.compared = offset;
    return match;
}

int VerifyJob(const CliJob& job) {
    const bool fromStandardInput = job.output == "-";
    int fd = 0;
    if (fromStandardInput) {
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
        fd = _fileno(stdin);
#endif
    } else {
#ifdef _WIN32
        fd = _open(job.output.c_str(), _O_RDONLY | _O_BINARY);
#else
        fd = open(job.output.c_str(), O_RDONLY);
#endif
        if (fd < 0) {
            const std::string message =
                "cannot open " + job.output + ": " + std::strerror(errno) + "\n";
            if (job.json)
                std::fputs(VerifyJson(job, {kExitUsage, message}).c_str(), stdout);
            else
                std::fprintf(stderr, "morvane-cli: %s", message.c_str());
            return kExitUsage;
        }
    }
    const std::string name = fromStandardInput ? std::string("standard input") : job.output;

    const bool showProgress = !job.quiet && !job.json && IsTerminal(2);
    ProgressLine line(PartOf(job).bytes, ProgressLine::Clock::now());
    std::int64_t done = 0;
    const VerifyResult result = VerifyDescriptor(job, fd, name, [&](std::int64_t bytes) {
        done = bytes;
        if (showProgress)
            line.Update(bytes);
    });
    if (showProgress)
        line.Finish(done);
    if (!fromStandardInput)
        CloseDescriptor(fd);

    if (job.json)
        std::fputs(VerifyJson(job, result).c_str(), stdout);
    else if (result.exitStatus == kExitUsage)
        std::fprintf(stderr, "morvane-cli: %s", result.message.c_str());
    else if (result.exitStatus != kExitSuccess || !job.quiet)
        std::fputs(result.message.c_str(), stdout);
    return result.exitStatus;
}
