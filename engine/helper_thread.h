// A second thread for a run: it takes one piece of work at a time from the
// run's own thread, which meanwhile does another piece and then waits for
// it, so that a run can make the characters of a stretch of records on
// several cores at once, or write one block while it makes the next.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class HelperThread {
public:
    HelperThread() = default;
    // Waits for the work in hand, if any, then ends the thread.
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Whether work can be handed over: the thread could be started (at the
    // first call). When not, the caller does the work itself.
    bool Available();

    // Starts work on the thread. Only after Available() has said true, and
    // never while earlier work is unfinished (Wait first).
    void Start(std::function<void()> work);

    // Returns once the work started last has finished; everything it wrote
    // is then visible to the caller.
    void Wait();

private:
    void Loop();

    enum class Ready { Unknown, Yes, No };
    Ready m_ready = Ready::Unknown;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_work; // the work in hand, empty when there is none
    bool m_quit = false;
};
