#include "platform/core/thread.h"

#include <atomic>
#include <system_error>
#include <thread>

HANDLE CreateThread(void* security, std::size_t stackSize, LPTHREAD_START_ROUTINE routine,
                    void* param, DWORD flags, DWORD* threadId) {
    static std::atomic<DWORD> nextId{1};
    if (security != nullptr || flags != 0 || routine == nullptr)
        return nullptr;
    (void)stackSize; // std::thread always takes the system's default stack
    try {
        std::thread worker(routine, param);
        worker.detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    const DWORD id = nextId.fetch_add(1);
    if (threadId)
        *threadId = id;
    return reinterpret_cast<HANDLE>(std::uintptr_t(id));
}
