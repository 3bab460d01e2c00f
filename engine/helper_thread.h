// A second thread for a run: it takes one piece of work at a time from the
// run's own thread, which meanwhile does another piece and then waits for
// it, so that a run can make the characters of a stretch of records on
// several cores at once, or write one block while it makes the next.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

class HelperThread {
public:
    HelperThread() = default;
    // Waits for the work in hand, if any, then ends the thread.
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Whether work can be handed over: the thread could be started (at the
    // first call). When not, the caller does the work itself.
    [[nodiscard]] bool Available();

    // Starts work (a callable of a few pointers and numbers, copied in
    // place) on the thread. Only after Available() has said true, and never
    // while earlier work is unfinished (Wait first). Handing work over
    // allocates nothing, so it cannot fail.
    template <class Work> void Start(const Work& work) {
        static_assert(sizeof(Work) <= kWorkBytes && alignof(Work) <= alignof(std::max_align_t) &&
                          std::is_trivially_copyable_v<Work>,
                      "work is a few pointers and numbers");
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::memcpy(static_cast<void*>(m_storage), static_cast<const void*>(&work),
                        sizeof(Work));
            m_work = [](const void* storage) { (*static_cast<const Work*>(storage))(); };
        }
        m_changed.notify_all();
    }

    // Returns once the work started last has finished; everything it wrote
    // is then visible to the caller.
    void Wait();

private:
    void Loop();

    static constexpr std::size_t kWorkBytes = 64;

    enum class Ready { Unknown, Yes, No };
    Ready m_ready = Ready::Unknown;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // The work in hand, null when there is none, and what it works on.
    void (*m_work)(const void* storage) = nullptr;
    alignas(std::max_align_t) unsigned char m_storage[kWorkBytes];
    bool m_quit = false;
};

// Adds helpers to helpers up to wanted of them, each a Helper whose
// HelperThread thread could be started: made with new (std::nothrow) into
// room reserved first, so that a shortage of memory or threads only
// leaves fewer of them. Returns how many there are.
template <class Helper>
std::size_t AddHelpers(std::vector<std::unique_ptr<Helper>>& helpers, std::size_t wanted) {
    try {
        helpers.reserve(wanted);
    } catch (const std::bad_alloc&) {
        return helpers.size();
    }
    while (helpers.size() < wanted) {
        std::unique_ptr<Helper> helper(new (std::nothrow) Helper);
        if (!helper || !helper->thread.Available())
            break;
        helpers.push_back(std::move(helper)); // reserved: cannot throw
    }
    return helpers.size();
}
