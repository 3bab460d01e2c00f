// Without this, a Windows console prints "[K" after every redraw of the
// progress line.
#include "cli/console.h"

#ifdef _WIN32
#include <windows.h>
#endif

bool StandardErrorTakesEscapes() {
#ifdef _WIN32
    static const bool enabled = [] {
        HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
        DWORD mode = 0;
        if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
            return false;
        return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
               SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }();
    return enabled;
#else
    return true;
#endif
}
