// The hand-over is a mutex and a condition variable: a run hands over a
// piece of work a few hundred times at most (once per progress step or per
// block of the staging writer), each worth milliseconds, so a wake-up of
// some microseconds costs nothing worth a lock-free scheme, and the mutex
// makes the helper's writes visible to the run's thread in the plain way
// that thread sanitizers follow. A thread that cannot be started is no
// failure of the run: the run then does all the work on its own thread.
#include "engine/helper_thread.h"

#include <system_error>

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
        } catch (const std::system_error&) {
            // No thread: the run goes on with one.
        }
    }
    return m_ready == Ready::Yes;
}

void HelperThread::Start(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work = std::move(work);
    }
    m_changed.notify_all();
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
            m_work();
            lock.lock();
            m_work = nullptr;
            m_changed.notify_all();
        } else if (m_quit) {
            return;
        }
    }
}
