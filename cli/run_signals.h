// The signals that reach a run of morvane-cli: those that ask it to stop
// and, on a POSIX terminal, the one that says the window changed size.
#pragma once

#include <atomic>
#include <cstdint>

// For the life of the object, SIGINT, SIGTERM and SIGHUP (where the system
// has them) each ask the run to stop (by setting stop to 1), and the
// first one's number is kept; a second of them ends the program at once,
// by that signal's own default action. A signal that was ignored when the
// object was made stays ignored: a program started under nohup, or in the
// background of a script, is meant to go on through it. The previous
// handlers are put back at the end. One object at a time.
class RunSignals {
public:
    explicit RunSignals(std::atomic<std::int32_t>& stop);
    ~RunSignals();
    RunSignals(const RunSignals&) = delete;
    RunSignals& operator=(const RunSignals&) = delete;

    // The first stop signal that came, or 0.
    int Received() const;
    // True once after each change of the terminal's size (SIGWINCH); never
    // on a system without that signal.
    bool TakeResize();
};
