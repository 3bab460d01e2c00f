// The hand-over is a mutex and a condition variable: a run hands over a
// piece of work once per progress step or per block of the staging writer
// (some 10,000 times in a terabyte), or once for a thread's whole share
// (the stretches), each worth a millisecond or more, so a wake-up of some
// microseconds costs nothing worth a lock-free scheme, and the mutex
// makes the helper's writes visible to the run's thread in the plain way
// that thread sanitizers follow. A thread that cannot be started (no
// thread left, or no memory for its stack or its start) is no failure of
// the run: the run then does all the work on its own thread. The work is
// held in place rather than in a std::function, whose copy could run out
// of memory in the middle of a run.
#include "engine/helper_thread.h"

#include <exception>

HelperThread::~HelperThread() {
    if (!m_thread.joinable())
        return;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_work; });
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool HelperThread::Available() {
    if (m_ready == Ready::Unknown) {
        m_ready = Ready::No;
        try {
            m_thread = std::thread([this] { Loop(); });
            m_ready = Ready::Yes;
        } catch (const std::exception&) {
            // No thread (std::system_error, or std::bad_alloc for its
            // start): the run goes on without it.
        }
    }
    return m_ready == Ready::Yes;
}

void HelperThread::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_work; });
}

void HelperThread::Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || m_work; });
        if (m_work) {
            // The work runs unlocked; m_work stays set until it is done, so
            // Start is not called meanwhile (its caller waits first).
            lock.unlock();
            m_work(m_storage);
            lock.lock();
            m_work = nullptr;
            m_changed.notify_all();
        } else if (m_quit) {
            return;
        }
    }
}
