// Starting a worker thread, the one way the program creates threads.
// Nothing waits for or joins a worker: it runs detached and ends on its own,
// so the returned value only tells whether the thread was started.
#pragma once

#ifdef _WIN32
// The system's own CreateThread, DWORD and HANDLE. The handle it returns is
// the caller's; the program only tests it for null.
#include "platform/core/windows_api.h"
#else
#include <cstddef>
#include <cstdint>

// The types this call is written in, with the values Windows gives them.
using DWORD = std::uint32_t;
using HANDLE = void*;
using LPTHREAD_START_ROUTINE = DWORD (*)(void* param);

// Starts routine(param) on a new detached thread. security must be null and
// flags 0; stackSize 0 takes the default. Returns a non-null value when the
// thread was started (there is nothing to close), null otherwise;
// threadId, when given, receives a number that names the thread.
HANDLE CreateThread(void* security, std::size_t stackSize, LPTHREAD_START_ROUTINE routine,
                    void* param, DWORD flags, DWORD* threadId);
#endif
