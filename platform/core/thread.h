// Starting a worker thread, the one way the program creates threads.
// Nothing waits for or joins a worker: it runs detached and ends on its own,
// so the returned value only tells whether the thread was started.
#pragma once

#include <cstddef>
#include <cstdint>

// The two Windows types this call is written in; the same as the window
// layer's, declared here so that threads need nothing from a window layer.
using DWORD = std::uint32_t;
using HANDLE = void*;
using LPTHREAD_START_ROUTINE = DWORD (*)(void* param);

// Starts routine(param) on a new detached thread. security must be null and
// flags 0; stackSize 0 takes the default. Returns a non-null value when the
// thread was started (there is nothing to close), null otherwise;
// threadId, when given, receives a number that names the thread.
HANDLE CreateThread(void* security, std::size_t stackSize, LPTHREAD_START_ROUTINE routine,
                    void* param, DWORD flags, DWORD* threadId);
