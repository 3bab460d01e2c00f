// The signals that reach a run of a program without a window: those that
// ask it to stop, the one that says the terminal changed size, and the one
// a write to a pipe with no reader raises.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// The stop signals a run answers, where the system has them.
enum class StopSignal { None, Interrupt, Terminate, HangUp }; // SIGINT, SIGTERM, SIGHUP

// For the life of the object, SIGINT, SIGTERM and SIGHUP (where the system
// has them) each ask the run to stop (by setting stop to 1), and the
// first one is kept; a second of them ends the program at once, by that
// signal's own default action. A signal that was ignored when the object
// was made stays ignored: a program started under nohup, or in the
// background of a script, is meant to go on through it. The previous
// handlers are put back at the end. One object at a time.
class RunSignals {
public:
    explicit RunSignals(std::atomic<std::int32_t>& stop);
    ~RunSignals();
    RunSignals(const RunSignals&) = delete;
    RunSignals& operator=(const RunSignals&) = delete;

    // The first stop signal that came, or None.
    StopSignal Received() const;
    // True once after each change of the terminal's size (SIGWINCH); never
    // on a system without that signal.
    bool TakeResize();
};

// For the life of the object, a write to a pipe whose reader has gone
// fails (EPIPE) instead of raising SIGPIPE, which would end the process;
// the previous handling is put back at the end. Nothing on Windows, whose
// writes fail so anyway.
class BrokenPipeIgnored {
public:
    BrokenPipeIgnored();
    ~BrokenPipeIgnored();
    BrokenPipeIgnored(const BrokenPipeIgnored&) = delete;
    BrokenPipeIgnored& operator=(const BrokenPipeIgnored&) = delete;

private:
    void (*m_previous)(int) = nullptr;
};

} // namespace platform
