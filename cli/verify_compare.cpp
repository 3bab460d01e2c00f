// The job's bytes are not rebuilt here: the engine's own run writes them
// into a pipe on a second thread, and this side reads the pipe and the file
// in equal chunks and compares them. So the bytes checked against are the
// bytes a run makes, by construction, with no second copy of the record
// layout to drift from it; memory is the run's staging block and two
// chunks, whatever the file's size; and generating and comparing overlap.
//
// The thread is joined, so that a check ends with nothing of its own still
// running. When the check stops early the pipe's read end is closed: a run
// blocked on a full pipe then fails its write at once instead of filling it
// to the end, and the stop request ends a run between records. A write to
// a pipe with no reader would raise SIGPIPE on POSIX systems, so that
// signal is ignored while the run goes on.
#include "cli/verify_compare.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/digit_groups.h"
#include "engine/run.h"
#include "platform/core/crt.h"
#include "platform/core/run_files.h"
#include "platform/core/run_signals.h"
#include "platform/core/system_io.h"

namespace {

constexpr std::size_t kChunkBytes = std::size_t(1) << 20;
// Bytes shown of the expected and the found text at a difference.
constexpr std::size_t kShownBytes = 8;

// Reads until count bytes, the end or an error. Returns the bytes read, or
// -1 with errno set when an error came before any end.
std::int64_t ReadFull(int fd, char* data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const int n = platform::Read(fd, data + done, std::min(count - done, std::size_t(1) << 30));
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
        if (!platform::MakePipe(m_fds, kChunkBytes))
            return;
        m_started = true;
        m_job = PartJob(job, part);
        m_target.fd = m_fds[1];
        m_target.key = job.key;
        m_target.firstRecord = part.firstRecord;
        m_control.stop = &m_stop;
        m_pipeSignal.emplace();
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
                // (A pipe's close has no data to lose: its result tells
                // nothing here.)
                if (!m_result.opened)
                    (void)platform::Close(m_fds[1]);
            });
        } catch (const std::system_error&) {
            m_noThread = true;
        }
        if (m_noThread) {
            m_started = false;
            // Nothing went through the pipe: its close has nothing to lose.
            (void)platform::Close(m_fds[0]);
            (void)platform::Close(m_fds[1]);
            m_pipeSignal.reset();
        }
    }

    ~Regeneration() { Stop(); }

    bool Started() const { return m_started; }
    // No thread could be started for the run (Started is then false).
    bool NoThread() const { return m_noThread; }
    int ReadEnd() const { return m_fds[0]; }
    // How the run ended; read after Stop.
    const RunResult& Result() const { return m_result; }

    // Ends the run (at once, if it has more to write) and waits for it.
    // Returns true when it made every byte of the job.
    bool Stop() {
        if (!m_started)
            return false;
        m_started = false;
        m_stop.store(1);
        // Closing the read end fails the run's next write, which ends it;
        // what the pipe still held is not wanted.
        (void)platform::Close(m_fds[0]);
        m_thread.join();
        m_pipeSignal.reset();
        return m_result.outcome == RunOutcome::Success;
    }

private:
    int m_fds[2] = {-1, -1};
    bool m_started = false;
    bool m_noThread = false;
    Job m_job;
    RunTarget m_target;
    RunControl m_control;
    std::atomic<std::int32_t> m_stop{0};
    RunResult m_result;
    std::thread m_thread;
    // While the run may write into the pipe whose reader goes first.
    std::optional<platform::BrokenPipeIgnored> m_pipeSignal;
};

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

std::string Verdict(const std::string& name, const std::string& what) {
    return name + ": " + what + "\n";
}

std::string Whose(const PartRange& part) {
    return part.Whole() ? "the job" : PartText(part) + " of the job";
}

std::string DescribeOffset(const CliJob& job, const PartRange& part, std::int64_t offset) {
    const BytePlace place = PlaceOfByte(job, offset);
    if (place.what == BytePlace::What::Header)
        return "header line, byte " + DigitGroups(place.character + 1);
    const std::string text = "record " + DigitGroups(part.firstRecord + place.record + 1) + ", ";
    switch (place.what) {
    case BytePlace::What::Header:
    case BytePlace::What::LineEnd:
        return text + "line end";
    case BytePlace::What::Comma:
        return text + "comma after field " + DigitGroups(place.field + 1);
    case BytePlace::What::Character:
        break;
    }
    if (job.kind == JobKind::Text)
        return text + "character " + DigitGroups(place.character + 1);
    return text + "field " + DigitGroups(place.field + 1) + ", character " +
           DigitGroups(place.character + 1);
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
        const int fd = platform::BinaryStandardInput();
        return platform::TestCheckedInput(fd) == 0 ? fd : -1;
    }
    return platform::OpenCheckedInput(path.c_str());
}

} // namespace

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
    // The file was only read, and the verdict is made: a failed close
    // changes neither.
    if (path != "-")
        (void)platform::Close(fd);
    return result;
}
