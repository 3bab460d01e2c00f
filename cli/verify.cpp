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
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "cli/cli_run.h"
#include "cli/console.h"
#include "cli/progress_line.h"
#include "engine/digit_groups.h"
#include "engine/gen_settings.h"
#include "engine/run.h"
#include "platform/core/run_files.h"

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

// The job's run on its own thread, writing into a pipe whose read end this
// side holds.
class Regeneration {
public:
    Regeneration(const CliJob& job, const PartRange& part) {
        if (!MakePipe(m_fds))
            return;
        m_started = true;
        m_job = PartJob(job, part);
        m_target.fd = m_fds[1];
        m_target.key = job.key;
        m_target.firstRecord = part.firstRecord;
        m_control.stop = &m_stop;
#ifndef _WIN32
        m_previousPipeHandler = std::signal(SIGPIPE, SIG_IGN);
#endif
        try {
            m_thread = std::thread([this] {
                try {
                    m_result = Run(m_job, m_target, m_control);
                } catch (const std::bad_alloc&) {
                    // Short of memory mid-run: the pipe's end is still open.
                    m_result = RunResult{};
                    m_result.outcome = RunOutcome::NoMemory;
                }
                // A run that ended before it took the pipe leaves it open.
                if (!m_result.opened)
                    CloseDescriptor(m_fds[1]);
            });
        } catch (const std::system_error&) {
            m_noThread = true;
        }
        if (m_noThread) {
            m_started = false;
            CloseDescriptor(m_fds[0]);
            CloseDescriptor(m_fds[1]);
            RestorePipeSignal();
        }
    }

    ~Regeneration() {
        Stop();
    }

    bool Started() const {
        return m_started;
    }
    // No thread could be started for the run (Started is then false).
    bool NoThread() const {
        return m_noThread;
    }
    int ReadEnd() const {
        return m_fds[0];
    }
    // How the run ended; read after Stop.
    const RunResult& Result() const {
        return m_result;
    }

    // Ends the run (at once, if it has more to write) and waits for it.
    // Returns true when it made every byte of the job.
    bool Stop() {
        if (!m_started)
            return false;
        m_started = false;
        m_stop.store(1);
        CloseDescriptor(m_fds[0]);
        m_thread.join();
        RestorePipeSignal();
        return m_result.outcome == RunOutcome::Success;
    }

private:
    void RestorePipeSignal() {
#ifndef _WIN32
        std::signal(SIGPIPE, m_previousPipeHandler == SIG_ERR ? SIG_DFL : m_previousPipeHandler);
#endif
    }

    int m_fds[2] = {-1, -1};
    bool m_started = false;
    bool m_noThread = false;
    Job m_job;
    RunTarget m_target;
    RunControl m_control;
    std::atomic<std::int32_t> m_stop{0};
    RunResult m_result;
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

// "the job", or "part 1 of 4 (records 251 to 500) of the job".
std::string Whose(const PartRange& part) {
    return part.Whole() ? "the job" : PartText(part) + " of the job";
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

namespace {

// What stopped the job's bytes from being made: too little memory or no
// thread is the machine's state, not the file's, and is told so.
VerifyResult CannotMake(const std::string& why) {
    return {kExitUsage, "cannot make the job's bytes to compare: " + why + "\n"};
}
const char kNoMemory[] = "not enough memory";
const char kNoThread[] = "cannot start a thread";

VerifyResult CompareWithJob(const CliJob& job, int fd, const std::string& name,
                            const std::function<void(std::int64_t)>& progress) {
    const PartRange part = PartOf(job);
    const std::string whose = Whose(part);
    Regeneration regeneration(job, part);
    if (regeneration.NoThread())
        return CannotMake(kNoThread);
    if (!regeneration.Started())
        return CannotMake(std::strerror(errno));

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
    if (!regeneration.Stop() && regeneration.Result().outcome == RunOutcome::NoMemory)
        return CannotMake(kNoMemory);
    if (regeneration.Result().outcome != RunOutcome::Success || offset != part.bytes)
        return {kExitUsage,
                "the job's bytes to compare with ended early" +
                    (regeneration.Result().error
                         ? ": " + std::string(std::strerror(regeneration.Result().error))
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

} // namespace

VerifyResult VerifyDescriptor(const CliJob& job, int fd, const std::string& name,
                              const std::function<void(std::int64_t)>& progress) {
    // The chunks and the regeneration's thread are the check's large
    // needs (a thread that cannot start is told by the regeneration); the
    // message that tells of them needs far less.
    try {
        return CompareWithJob(job, fd, name, progress);
    } catch (const std::bad_alloc&) {
        return CannotMake(kNoMemory);
    }
}

namespace {

// Opens path for a check, "-" being standard input. Returns the
// descriptor, or -1 with errno set.
int OpenChecked(const std::string& path) {
    if (path == "-") {
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
        const int fd = _fileno(stdin);
#else
        const int fd = 0;
#endif
        return platform::TestCheckedInput(fd) == 0 ? fd : -1;
    }
    return platform::OpenCheckedInput(path.c_str());
}

// Checks path against job (or its part) as VerifyDescriptor does and
// closes what it opened; nothing is printed. openError is the errno of an
// open that failed, or 0.
VerifyResult VerifyPath(const CliJob& job, const std::string& path,
                        const std::function<void(std::int64_t)>& progress, int& openError) {
    const int fd = OpenChecked(path);
    openError = fd < 0 ? errno : 0;
    if (fd < 0)
        return {kExitUsage, "cannot open " + (path == "-" ? std::string("standard input") : path) +
                                ": " +
                                (openError == EBUSY ? std::string("another run is writing it")
                                                    : std::strerror(openError)) +
                                "\n"};
    const VerifyResult result =
        VerifyDescriptor(job, fd, path == "-" ? std::string("standard input") : path, progress);
    if (path != "-")
        CloseDescriptor(fd);
    return result;
}

// At most this many parts are named in the line that ends a check of the
// parts; a count tells of the others.
constexpr std::size_t kNamedParts = 10;

// Every part of job.files checked against its own part, all of them
// whatever the first one shows, so that one pass tells every part to make
// again. A part whose file does not exist is one of them. With --json, a
// line of JSON a part (JSON Lines, as plan's).
int VerifyParts(const CliJob& job) {
    const bool showProgress = !job.quiet && !job.json && IsTerminal(2);
    ProgressLine line(job.FileBytes(), ProgressLine::Clock::now());
    // Printed once the progress line is finished.
    std::string report;
    std::string trouble;
    std::vector<std::int64_t> faulty;
    std::int64_t before = 0;
    CliJob one = job;
    one.files.clear();
    for (std::int64_t k = 0; k < job.parts; ++k) {
        one.part = k;
        const PartRange part = PartOf(one);
        const std::string& path = job.files[std::size_t(k)];
        int openError = 0;
        VerifyResult result = VerifyPath(
            one, path,
            [&](std::int64_t bytes) {
                if (showProgress)
                    line.Update(before + bytes);
            },
            openError);
        if (openError == ENOENT) {
            // A fault of the set, though no difference at any offset.
            result = VerifyResult(kExitRunFailed,
                                  Verdict(path, "missing, where " + Whose(part) + " has " +
                                                    DigitGroups(part.bytes) + " bytes"));
            result.outcome = "missing";
        }
        if (result.exitStatus == kExitUsage)
            trouble += "morvane-cli: " + result.message;
        else if (result.exitStatus != kExitSuccess)
            faulty.push_back(k);
        if (job.json) {
            // A line of JSON a part, whatever its verdict, and nothing else.
            one.output = path;
            report += VerifyJson(one, result, k);
        } else if (result.exitStatus != kExitUsage &&
                   (result.exitStatus != kExitSuccess || !job.quiet)) {
            report += result.message;
        }
        before += part.bytes;
    }
    if (showProgress)
        line.Finish(before);
    const int status = !trouble.empty() ? kExitUsage
                       : faulty.empty() ? kExitSuccess
                                        : kExitRunFailed;
    if (job.json)
        return WriteReport(report) ? status : kExitRunFailed;

    const std::string parts = DigitGroups(job.parts);
    if (!faulty.empty()) {
        std::string named;
        for (std::size_t i = 0; i < faulty.size() && i < kNamedParts; ++i)
            named += (i ? ", " : "") + DigitGroups(faulty[i]);
        if (faulty.size() > kNamedParts)
            named += " and " + DigitGroups(std::int64_t(faulty.size() - kNamedParts)) + " more";
        report += DigitGroups(std::int64_t(faulty.size())) + " of " + parts +
                  " parts differ from the job (" + (faulty.size() == 1 ? "part " : "parts ") +
                  named + "); the first difference is in part " + DigitGroups(faulty.front()) +
                  ", " + job.files[std::size_t(faulty.front())] + ": make " +
                  (faulty.size() == 1 ? "it" : "each") + " again with --parts " + parts +
                  " --part K\n";
    } else if (trouble.empty() && !job.quiet) {
        report +=
            (job.parts == 1 ? std::string("the 1 part matches") : "all " + parts + " parts match") +
            " the job (" + DigitGroups(before) + " bytes)\n";
    }
    // A verdict that did not arrive is no success, as with the help.
    const bool reported = report.empty() || WriteReport(report);
    std::fputs(trouble.c_str(), stderr);
    return reported || status == kExitUsage ? status : kExitRunFailed;
}

} // namespace

int VerifyJob(const CliJob& job) {
    if (!job.files.empty())
        return VerifyParts(job);
    const bool showProgress = !job.quiet && !job.json && IsTerminal(2);
    ProgressLine line(PartOf(job).bytes, ProgressLine::Clock::now());
    std::int64_t done = 0;
    int openError = 0;
    const VerifyResult result = VerifyPath(
        job, job.output,
        [&](std::int64_t bytes) {
            done = bytes;
            if (showProgress)
                line.Update(bytes);
        },
        openError);
    if (showProgress && openError == 0)
        line.Finish(done);

    if (job.json)
        return WriteReport(VerifyJson(job, result)) || result.exitStatus == kExitUsage
                   ? result.exitStatus
                   : kExitRunFailed;
    if (result.exitStatus == kExitUsage)
        std::fprintf(stderr, "morvane-cli: %s", result.message.c_str());
    else if ((result.exitStatus != kExitSuccess || !job.quiet) && !WriteReport(result.message))
        // A verdict that did not arrive is no success, as with the help.
        return kExitRunFailed;
    return result.exitStatus;
}
